// The keypad road of the main window: the Settings page's keypad buttons
// open and save the keypad's configuration file and reset it.
#include "Lumaset.h"

#include "AppVersion.h"
#include "Comm.h"
#include "DeviceInformation.h"
#include "DialogSeam.h"
#include "JSONHandler.h"
#include "MapBuilder.h"
#include "SettingsPage.h"
#include "UserSettings.h"
#include "dictionary/GuardedFileRead.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {
// The filter limits both the open and the save dialog to names ending in .js, the same ending as
// the Config.js name that saveKeystraFile proposes.
const QString CONFIGURATION_FILTER = QStringLiteral("Configuration Files (*.js)");
} // namespace

void Lumaset::connectKeypad()
{
    connect(m_settingsPage, &SettingsPage::signalSettingsButtonTriggered, this,
            &Lumaset::handleSettingsButtonTriggered);
}

// The three IDs must match the ones the Settings page sends with its signal. Any other ID is only
// logged, so a new button on the page does nothing until it gets a case here.
void Lumaset::handleSettingsButtonTriggered(int buttonID)
{
    switch (buttonID) {
    case 0:
        openKeystraFile();
        break;
    case 1:
        saveKeystraFile();
        break;
    case 2:
        resetKeystra();
        break;
    default:
        qDebug() << "Invalid Settings Button ID" << buttonID;
        break;
    }
}

void Lumaset::openKeystraFile()
{
    // An empty path means that no file was chosen, and the method then ends without touching the
    // device.
    const QString path = DialogSeam::file({DialogSeam::FileDialog::OpenFile, this, tr("Open Configuration File"),
                                           UserSettings().getDefaultDirectory(), CONFIGURATION_FILTER});
    if (path.isEmpty())
        return;
    // The access test never waits on a pipe; the handler refuses whatever
    // is not a regular file.
    QFile file;
    // This open is only a test that yields a readable error for the user. The handler below is
    // given the path and not the opened file, so the file is merely held until the load has ended.
    QString error;
    if (GuardedFileRead::open(path, &file, &error) == GuardedFileRead::Opened::Failed) {
        DialogSeam::message({QMessageBox::Warning, QApplication::activeWindow(), tr("Open Error"),
                             tr("Cannot open file %1:\n%2.").arg(path, error), QMessageBox::Ok,
                             QMessageBox::NoButton});
        return;
    }
    JSONHandler handler(true);
    const bool loaded = handler.loadSavedFileToDevice(path);
    file.close();
    // The map builder is told only after a successful load, so a refused file leaves the map as it
    // was.
    if (loaded)
        m_mapBuilder->handleKeystraConfigurationChanged();
}

void Lumaset::saveKeystraFile()
{
    // The proposal joins the default directory and the file name through QDir, which puts in the
    // separator where it is needed.
    const QString proposed = QDir(UserSettings().getDefaultDirectory()).filePath(QStringLiteral("Config.js"));
    Comm *keypad = Comm::Instance();
    // The four requests to the keypad are made before the dialog opens, ahead of the write that
    // follows it.
    keypad->getConfig();
    keypad->getStatus();
    keypad->getAmbient();
    keypad->getSupport();
    const QString path = DialogSeam::file(
        {DialogSeam::FileDialog::SaveFile, this, tr("Save Configuration File"), proposed, CONFIGURATION_FILTER});
    JSONHandler(false).saveDeviceConfigToFile(path);
}

void Lumaset::resetKeystra()
{
    const QString name = m_deviceInformation->getDeviceName();
    QMessageBox box;
    box.setWindowTitle(tr("Reset %1 to Factory Default Settings?").arg(name));
    // Both values go into one arg call, which fills the two places in a single pass. With chained
    // calls, a device name that itself contains "%2" would be taken for the second place.
    box.setText(tr("Are you sure you want to reset the %1 to its factory settings? This will erase all current "
                   "settings. This action cannot be undone.\n\nIf the IP Address has been changed, then you will need "
                   "to close and restart %2.")
                    .arg(name, AppVersion::APPLICATION_NAME));
    QPushButton *restore = box.addButton(tr("Restore to Factory Settings"), QMessageBox::ActionRole);
    restore->setFixedWidth(228);
    box.addButton(QMessageBox::Cancel);
    DialogSeam::exec(&box);
    // The button is compared by pointer because a button added with its own text has no standard
    // code to test. Cancel, and Escape which Qt maps to Cancel, both end here with nothing sent.
    if (box.clickedButton() != restore)
        return;
    Comm::Instance()->sendFactoryReset();
    // The devices are read again straight after the reset is sent, since the settings shown so far
    // no longer hold.
    handleReadDevicesActionTriggered(false);
}
