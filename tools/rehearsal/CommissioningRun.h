#pragma once

#include "DialogAnswers.h"

#include "testnet/SimulatorClient.h"

#include <QJsonObject>
#include <QModelIndex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AddressPage;
class KeypadDouble;
class Lumaset;
class QAbstractButton;
class QTreeView;
class QWidget;

// A scripted commissioning run of the live main window, driven as a user
// would drive it: clicks and keys on the widgets, the real menus and
// buttons, dialogs answered through the dialog seam. Each step checks the
// window and what the simulator recorded, prints one line and saves a grab
// of the window. The "commission" phase discovers, configures, addresses,
// tests, runs effects, updates firmware, saves the map and closes the
// program; the "reload" phase is a fresh start that loads the saved map.
class CommissioningRun : public QObject
{
    Q_OBJECT

public:
    enum Phase {
        Commission,
        Reload
    };

    struct Options
    {
        Phase phase = Commission;
        QString shotsDir;
        // The saved map and the facts the reload phase compares against.
        QString workDir;
        bool splashShown = false;
    };

    CommissioningRun(Lumaset &window, const Options &options, QObject *parent = nullptr);
    ~CommissioningRun() override;

    // Starts the steps once the event loop runs.
    void start();
    bool passed() const { return m_passed; }

signals:
    void finished(bool passed);

private:
    using Step = std::pair<QString, std::function<bool()>>;

    void runSteps();
    bool expect(bool condition, const QString &what);
    void note(const QString &text);
    void shot(const QString &name);
    void installAnswerers();

    // Steps of the commissioning phase.
    bool startUp();
    bool discover();
    bool configureSupply();
    bool programAddresses();
    bool dragOnMap(AddressPage *page, quint64 uid, int target);
    bool programAndConfirm(QAbstractButton *program);
    bool switchPortWithPendingMove(AddressPage *page);
    bool readBackAddresses(const QList<QPair<quint64, int>> &moves);
    bool testFrames();
    bool runEffects();
    bool updateFirmware();
    bool saveAndClose();
    // Step of the reload phase.
    bool startUpWithoutDiscovery();
    bool loadSavedMap();

    // The window's road.
    QTreeView *tree() const;
    QModelIndex findRow(const std::function<bool(const QModelIndex &)> &match) const;
    QModelIndex networkRow(const QString &name) const;
    QModelIndex supplyRow(quint64 uid) const;
    QModelIndex portRow(quint64 supplyUid, int port) const;
    bool clickRow(const QModelIndex &index, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool chooseFromMenu(QAbstractButton *button, const QString &text);
    bool chooseFromMenuBar(const QString &menu, const QString &text);
    bool choose(const std::function<void()> &open, const QString &text);
    bool showPage(const char *action, int index);
    bool clickButton(QAbstractButton *button);
    bool waitForTaskEnd(int ms);
    void retype(QWidget *edit, const QString &text);

    // The simulator's view.
    QJsonObject simDevice(quint64 serial);
    QList<testnet::SimRecord> framesTo(qint64 since, const QString &ip, int type, int count, int ms);

    Lumaset &m_window;
    Options m_options;
    testnet::SimulatorClient m_sim;
    std::unique_ptr<KeypadDouble> m_keypad;
    std::unique_ptr<DialogAnswers> m_dialogs;
    std::function<QMessageBox::StandardButton(const DialogSeam::MessageBox &)> m_messageAnswer;
    QStringList m_failures;
    int m_stepNumber = 0;
    bool m_passed = false;
    QString m_mapPath;
    QJsonObject m_facts;
    QSet<int> m_tasks;
    int m_taskStarts = 0;
};
