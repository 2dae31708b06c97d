#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;

// The strip above the pages that names the selected device: a picture, a
// name or summary line, an address or serial number, and the "Discover
// fixtures" and "Add fixtures" buttons.
class DeviceInformation : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceInformation(QWidget *parent = nullptr);
    ~DeviceInformation() override;

    // Shows the picture, the name and the identifier.
    void setDeviceInformation(const QPixmap &icon, const QString &name, const QString &identifier);
    // One line of text; the picture and the identifier are hidden.
    void setDeviceInformation(const QString &text);
    void setVisibleDiscoverMenuButton(bool visible);
    void setVisibleAddFixturesButton(bool visible);
    void setDisableScanButton(bool disabled);
    QString getDeviceName() const;
    // Kept for the remove-device menu, which nothing shows.
    void setVisibleRemoveButton(bool visible);
    void setUpActionMenu();

signals:
    void signalAddFixturesClicked(bool checked);
    void signalDiscoverFixturesAction(bool checked);
    void signalRemoveDeviceAction(bool checked);

public slots:
    void removeDeviceAction();
    void addFixturesClicked();
    void discoverPushButtonClicked();

private:
    struct Form
    {
        QFrame *frame = nullptr;
        QLabel *icon = nullptr;
        QLabel *deviceName = nullptr;
        QLabel *uniqueIdentifier = nullptr;
        QPushButton *discoverPushButton = nullptr;
        QPushButton *addFixturesButton = nullptr;
    };
    Form *m_form;
    QMenu *m_menu = nullptr;
    QMenu *m_actionMenu = nullptr;
};
