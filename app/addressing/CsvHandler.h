#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CsvDeviceWriter;
class CsvValidator;
class DataSupply;
class Light;
class MapModel;
class QSaveFile;

// Writes the CSV device list (whole or selected) and the lighting profile,
// and imports a CSV device list: rows are checked by the validator, staged,
// merged into the model once the user agreed, and written to the devices in
// three passes (fixture properties, supply names, supply addresses).
class CsvHandler : public QObject
{
    Q_OBJECT

public:
    // Waits the given milliseconds (before the time scale); by default the
    // GUI thread keeps handling events meanwhile.
    using Sleeper = std::function<void(int milliseconds)>;

    struct FailureCounts
    {
        int fixtureRequests = 0;
        int nameRequests = 0;
        int addressRequests = 0;
        // Sent, but the device did not read back the fixture address (the
        // model keeps the earlier one), or sent with no way to confirm.
        int unconfirmedFixtures = 0;
        int unconfirmedNames = 0;
        int unconfirmedAddresses = 0;
        // Of the unconfirmed fixtures, those that hold another address than
        // the window showed, which the window now shows: one line each.
        QStringList heldOtherwise;
        // The others, which keep the address the window showed: one line
        // each.
        QStringList keptAsBefore;
        // Fixtures new to the model whose address no device confirmed and
        // that answered with none: not kept in the model, one line each.
        QStringList unaddressed;
        // Such fixtures that a device reported during the import (a
        // discovery listed them): kept, one line each.
        QStringList keptReported;
        // Supplies whose address change was sent: they keep the address
        // their device last reported, one line each.
        QStringList addressesKept;
    };

    explicit CsvHandler(MapModel *model);
    ~CsvHandler() override;

    bool createCsvExport(const QString &path);
    bool createSelectedCsvExport(const QString &path, QList<quint64> lights, QList<QPair<quint64, int>> supplies,
                                 QList<QString> addresses);
    bool createLightingProfile(const QString &path);
    bool importFromCsv(const QString &path);

    // Seams: the device requests of the import and its pauses. The handler
    // does not own the writer; null restores the program's own.
    void setWriter(CsvDeviceWriter *writer);
    void setSleeper(Sleeper sleeper);

    CsvValidator *validator() const { return m_csvValidator; }
    // The messages of the last import, by row number.
    QHash<quint32, QList<QString>> invalidEntries() const { return m_invalidEntries; }
    FailureCounts lastFailures() const { return m_failures; }
    // Why the last export or profile was not written.
    QString lastError() const { return m_lastError; }

signals:
    void progressStarted(int minimum, int maximum, const QString &title);
    void progressUpdated(int value);
    void progressTextChanged(const QString &text);
    // A supply's name write went out to the address: only its read-back
    // confirms it.
    void supplyNameSent(const QString &address, const QString &name);

public slots:
    void handleValidLight(Light *light, QString ip);
    void handleValidDataSupply(DataSupply *supply, QString ip);
    void handleInvalidEntry(quint32 row, QList<QString> errors);

private:
    using PendingSets = QList<QPair<QString, quint64>>;

    bool openFile(QSaveFile &file);
    bool finishFile(QSaveFile &file, const QByteArray &content);
    QByteArray deviceList(bool selectedOnly, const QList<quint64> &lights, const QList<QPair<quint64, int>> &supplies,
                          const QString &title);
    QString errorText() const;
    void showReadError(const QString &text);
    bool readLines(const QString &path, QList<QString> &lines);
    Light *stagedOrModelLight(quint64 uid) const;
    void commitStagedRows();
    void discardStagedRows();
    void clearPending();
    void processPendingLightSets();
    void processPendingSetNames();
    void processPendingIps();
    void pause(int milliseconds);
    void requestSent();
    void dropUnconfirmed(quint64 uid, const QString &serial, const QString &value);
    CsvDeviceWriter *writer();

    MapModel *m_mapModel;
    CsvDeviceWriter *m_writeInterface = nullptr;
    std::unique_ptr<CsvDeviceWriter> m_ownWriter;
    CsvValidator *m_csvValidator;
    Sleeper m_sleeper;

    // The model's devices by uid: events run in the question box and the
    // pauses, and a rediscovery may delete any of them meanwhile.
    QHash<quint64, PendingSets> m_pendingLightSets;
    QHash<quint64, QString> m_pendingSetNames;
    QHash<quint64, QString> m_pendingIps;
    QHash<quint32, QList<QString>> m_invalidEntries;
    // Rows wait here until the user agreed: fixtures new to the model (in row
    // order, with their supply's uid) and new names of fixtures in the model.
    QList<QPair<Light *, quint64>> m_stagedLights;
    QHash<quint64, Light *> m_stagedLightsByUid;
    QHash<quint64, QString> m_stagedNames;
    // The fixtures this import added to the model: they have no address from
    // before to keep.
    QSet<quint64> m_newLights;
    FailureCounts m_failures;
    int m_requestsSent = 0;
    int m_requestsTotal = 0;
    QString m_lastError;
};
