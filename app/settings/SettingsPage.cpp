/*
 * Links the device selection to the settings rows and to the one notification banner. A selection
 * change first settles unapplied edits of the old selection, then refills the two device sets and
 * loads light or data supply rows, lights first when both are selected. Later refreshes are
 * gathered into one deferred reload, which is dropped while edits are pending. Failed writes add
 * lines to m_writeNotice for the banner. Waits run a nested event loop, so slots here can be
 * called in the middle of one.
 */
#include "SettingsPage.h"

#include "DeviceReply.h"
#include "DialogSeam.h"
#include "MapModel.h"
#include "NotificationBanner.h"
#include "PropertySpinBox.h"
#include "PropertyText.h"
#include "PropertyWidget.h"
#include "SettingsPageForm.h"
#include "SettingsPageNames.h"
#include "access/VexaReadInterface.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"

#include "AddDevicesWindow.h"
#include "FirmwareUpdateDialog.h"
#include "FirmwareUpdateLauncher.h"
#include "NetworkInterfaceWidget.h"
#include "PropertyFirmware.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// The page itself: construction, the sub-pages shown, the banner notices,
// the selection and the question about unapplied changes. The rows are
// built in SettingsPageRows.cpp, loaded in SettingsPageLoad.cpp and applied
// in SettingsPageApply.cpp.

using namespace SettingsPageNames;

namespace {

const QString NETWORK_ERROR = QStringLiteral("ERROR: Cannot connect to the network.");
// clearEarlierErrors() knows this notice by the text before %1, so no other notice may begin with
// the same words.
const QString INVALID_VALUE = QStringLiteral("ERROR: Invalid property value entered.  %1 cannot be set to %2.");
const QString BUTTON_WARNING = QStringLiteral("At least one available show button must be enabled.");
const QString NOT_READ = QStringLiteral("Properties have not yet been read for this <device/fixture>");
constexpr int INVALID_VALUE_MS = 15000;
constexpr int BUTTON_WARNING_MS = 10000;

} // namespace

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Form>())
{
    // The form comes first and the rows next: the show and hide calls below dereference row
    // pointers such as m_firmwareEditor, and the banner goes into a layout of the form.
    buildForm();
    m_propertyMapper = PropertyMapper::getInstance();
    m_propertyCategories = {QStringLiteral("address"), QStringLiteral("settings")};
    setSettingsPageReadProperties();
    setUpLightPage();
    setUpDataSupplyPage();
    setUpColors();
    setUpFirmwareProperties();

    showLightPage(false);
    showDataSupplyHeader(false);
    showDataSupplyProperties(false);
    m_firmwareEditor->hide();
    m_bootloaderVersionText->hide();
    m_macText->hide();

    m_notificationBanner = new NotificationBanner(this);
    m_ui->horizontalLayoutNotificationBanner->addWidget(m_notificationBanner);
    m_notificationBanner->hide();

    setUpNetworkInterfaceHeader();
    setUpAddDevicesForm();

    connect(VexaReadInterface::getInstance(), &VexaReadInterface::signalErrorNetwork, this,
            &SettingsPage::handleSignalErrorNetwork);
}

// The rows are children of the page's widget tree and go with it; the map
// model is not the page's.
SettingsPage::~SettingsPage() = default;

// ---------------------------------------------------------------- frame

void SettingsPage::setMapModel(MapModel *model)
{
    // Null is ignored and leaves the model set before in place.
    if (!model)
        return;
    m_mapModel = model;
    // The page holds no pointer to what the model deletes.
    connect(model, &MapModel::deletedDataSupply, this, [this](quint64 uid) {
        // The set holds pointers while the signal carries a uid, so the model must still be able
        // to find the device when it emits this.
        if (DataSupply *supply = m_mapModel->getDataSupply(uid))
            m_selectedDataSupplies.remove(supply);
    });
    connect(model, &MapModel::deletedLight, this, [this](quint64 uid) {
        if (Light *light = m_mapModel->getLight(uid))
            m_selectedLights.remove(light);
    });
    connect(model, &MapModel::clearedMap, this, [this] {
        m_selectedDataSupplies.clear();
        m_selectedLights.clear();
    });
    m_addDevicesWindow->setMapModel(model);
    m_networkInterfaceWidget->setMapModel(model);
}

MapModel *SettingsPage::getMapModel() const
{
    return m_mapModel;
}

void SettingsPage::setActive(bool active)
{
    // Only the flag changes: nothing is loaded until the next selection change or refresh.
    m_active = active;
}

bool SettingsPage::isActive() const
{
    return m_active;
}

void SettingsPage::setNetworkInformation(const NetworkInfo &network)
{
    m_networkInfo = network;
    m_networkInterfaceWidget->setNetworkInformation(network);
}

void SettingsPage::handleCancelButtonPressed()
{
    m_ui->scrollAreaAddDevices->hide();
    m_ui->scrollArea->show();
    m_addDevicesWindow->clear();
}

void SettingsPage::hideNotificationBanner()
{
    m_notificationBanner->hide();
}

void SettingsPage::setNotificationBanner(const QString &text, const QString &source)
{
    m_notificationBanner->setNotificationBanner(text, source);
}

void SettingsPage::setAddDeviceWindowVisible(bool visible)
{
    m_ui->scrollAreaAddDevices->setVisible(visible);
    m_ui->scrollArea->setVisible(!visible);
    if (visible)
        emit signalShowAddDevicesWindow();
}

void SettingsPage::handleShowAddDeviceWindow(const NetworkInfo &network)
{
    setAddDeviceWindowVisible(true);
    m_addDevicesWindow->setData(network, nullptr);
}

// Opens the add-devices window for a data supply rather than a network: setData() gets an empty
// NetworkInfo and the selected supply, where handleShowAddDeviceWindow() passes a network and no
// supply. With none or several selected there is no single target, and the click is ignored.
void SettingsPage::handleAddFixturesClicked(bool checked)
{
    Q_UNUSED(checked)
    if (m_selectedDataSupplies.size() != 1)
        return;
    m_addDevicesWindow->setData(NetworkInfo(), *m_selectedDataSupplies.cbegin());
    setAddDeviceWindowVisible(true);
}

void SettingsPage::showLightPage(bool show)
{
    m_lightSerialText->setVisible(show);
    m_dmxAddressEditor->setVisible(show);
    showLightProperties(show);
    for (PropertySpinBox *editor : qAsConst(m_startupColorEditors))
        editor->setVisible(show);
    m_firmwareEditor->setVisible(show);
    // Hidden for both values of `show`: of the pages, only the data supply page brings this row
    // up.
    m_bootloaderVersionText->hide();
}

void SettingsPage::showLightProperties(bool show)
{
    for (const QString &name : LIGHT_PROPERTY_NAMES) {
        // value() gives null for a name without a row. A row shows only if its name is in
        // m_commonPropertyNames too, so those names have to be filled in before the light page is
        // shown.
        if (PropertyWidget *editor = m_lightPropertyEditors.value(name))
            editor->setVisible(show && m_commonPropertyNames.contains(name));
    }
}

void SettingsPage::showDataSupplyHeader(bool show)
{
    for (PropertyWidget *editor : qAsConst(m_dataSupplyHeaderEditors))
        editor->setVisible(show);
}

void SettingsPage::showDataSupplyProperties(bool show)
{
    for (const QString &name : qAsConst(DATA_SUPPLY_PROPERTY_NAMES)) {
        if (PropertyWidget *editor = m_dataSupplyPropertyEditors.value(name))
            editor->setVisible(show);
    }
}

void SettingsPage::showDataSupplyPage(bool show)
{
    showDataSupplyHeader(show);
    showDataSupplyProperties(show);
    m_firmwareEditor->setVisible(show);
    m_bootloaderVersionText->setVisible(show);
    m_macText->setVisible(show);
}

void SettingsPage::showNoSettingsPage(bool show)
{
    Q_UNUSED(show) // the absence of rows
}

void SettingsPage::showPage(int page, bool show)
{
    switch (page) {
    case PAGE_NO_SETTINGS:
        showNoSettingsPage(show);
        break;
    case PAGE_DATA_SUPPLY:
        showDataSupplyPage(show);
        break;
    case PAGE_LIGHT:
        showLightPage(show);
        break;
    default:
        // Numbers without a case of their own hide the rows of both pages, whatever `show` says.
        showLightPage(false);
        showDataSupplyPage(false);
        break;
    }
}

bool SettingsPage::pendingTablesEmpty() const
{
    // m_enteredValues does not count here, though clearPendingTables() empties it with the others.
    return m_modifiedProperties.isEmpty() && m_modifiedDataSupplyNames.isEmpty()
        && m_modifiedDataSupplyIPAddresses.isEmpty() && m_modifiedDataSupplyUniverses.isEmpty();
}

void SettingsPage::clearPendingTables()
{
    m_modifiedDataSupplyIPAddresses.clear();
    m_modifiedDataSupplyNames.clear();
    m_modifiedDataSupplyUniverses.clear();
    m_modifiedProperties.clear();
    m_enteredValues.clear();
}

// Model changes come in bursts (one per read reply): they are folded into
// one reload once the burst has been handled.
void SettingsPage::refreshCurrentPage()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the reload, so a refresh asked for during it schedules a new one instead
        // of being swallowed.
        m_refreshScheduled = false;
        reloadCurrentPage();
    });
}

// A model change reloads the page unless changes are pending: a reload
// resets the rows, and pending values must not outlive the rows that showed
// them.
void SettingsPage::reloadCurrentPage()
{
    if (!m_active)
        return;
    // Lights take precedence. A reload skipped for pending edits is not made up for here; the rows
    // catch up at the next refresh or selection.
    if (!m_selectedLights.isEmpty()) {
        if (m_nodalicLightSelected)
            setCurrentPage(PAGE_NO_SETTINGS);
        else if (pendingTablesEmpty())
            loadCurrentLightsSettings();
    } else if (!m_selectedDataSupplies.isEmpty()) {
        if (pendingTablesEmpty())
            loadCurrentDataSupplysSettings();
    } else {
        setCurrentPage(PAGE_NO_SETTINGS);
    }
}

// ---------------------------------------------------------------- notices

void SettingsPage::handleWaitTimer(int msecs, const QString &message)
{
    if (!message.isEmpty()) {
        setNotificationBanner(message, QString());
        m_notificationBanner->show();
    }
    // Disabled before the loop starts, since the loop still delivers clicks and keys, and a second
    // action on the page could begin within the wait.
    setDisabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A nested event loop sleeps until the timer fires; the rest of the
    // program keeps running meanwhile.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(TimeScale::scaled(qMax(0, msecs), 0));
    loop.exec();
    // Override cursors stack: one set needs one restore, or the wait cursor stays.
    QApplication::restoreOverrideCursor();
    setDisabled(false);
    m_notificationBanner->hide();
}

// Opens a wait that endDeviceWait() has to close, as the page stays disabled under a wait cursor
// until then. While the flag is set, handleWriteNotSent() and handleWriteUnanswered() only collect
// their lines, so the progress text stays in the banner.
void SettingsPage::beginDeviceWait()
{
    m_waitingForDevices = true;
    setNotificationBanner(tr("Writing the changes to the devices..."), QString());
    m_notificationBanner->show();
    setDisabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void SettingsPage::waitForDevices(int msecs)
{
    // User input waits until the writes are out, as it did while the thread
    // slept; paints, timers and device replies run.
    QEventLoop loop;
    QTimer::singleShot(TimeScale::scaled(msecs, 0), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Hides the banner without showing what was collected in m_writeNotice; that takes a
// showWriteNotice() call after this one.
void SettingsPage::endDeviceWait()
{
    m_waitingForDevices = false;
    QApplication::restoreOverrideCursor();
    setDisabled(false);
    m_notificationBanner->hide();
}

void SettingsPage::handleSignalErrorNetwork(const QString &ip)
{
    // An empty address always counts as a match. Any other has to belong to a selected data supply
    // or to the supply of a selected light, so failures elsewhere stay silent on this page.
    bool match = ip.isEmpty();
    for (DataSupply *supply : qAsConst(m_selectedDataSupplies)) {
        if (supply->getIPAddress() == ip)
            match = true;
    }
    for (Light *light : qAsConst(m_selectedLights)) {
        if (DataSupply *supply = supplyOf(light); supply && supply->getIPAddress() == ip)
            match = true;
    }
    if (!match)
        return;
    setNotificationBanner(NETWORK_ERROR, QString());
    m_notificationBanner->show();
}

void SettingsPage::onStatusClicked()
{
    setNotificationBanner(NOT_READ, QStringLiteral("SettingsPage"));
}

void SettingsPage::handleInvalidPropertyValue(const QString &propertyName, const QString &value)
{
    // Both places are filled in one pass, so a property name that itself contains "%2" is shown as
    // it stands.
    m_notificationBanner->setNotificationBanner(INVALID_VALUE.arg(propertyName, value), QString());
    m_notificationBanner->show();
    auto *timer = new QTimer(m_notificationBanner);
    timer->setObjectName(QStringLiteral("invalidValueTimer"));
    timer->setSingleShot(true);
    timer->setInterval(INVALID_VALUE_MS);
    connect(timer, &QTimer::timeout, m_notificationBanner, &QWidget::hide);
    connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start();
}

void SettingsPage::handleWriteNotKept(const QString &device, const QString &property, const QString &asked,
                                      const QString &read)
{
    // The values as the row shows them.
    const bool gateway = sameName(property, PROPERTY_DEFAULT_GATEWAY);
    const QString line =
        tr("ERROR: %1: property \"%2\" was set to \"%3\" but reads back \"%4\"; the write was not confirmed.")
            .arg(device, property, gateway ? gatewayShown(asked) : asked, gateway ? gatewayShown(read) : read);
    // Lines add up: two failed writes give two lines, the older one first.
    m_writeNotice = m_writeNotice.isEmpty() ? line : m_writeNotice + QLatin1Char('\n') + line;
    // Shown at once even during a device wait, unlike in the two handlers below.
    showWriteNotice();
}

void SettingsPage::handleWriteNotSent(const QString &serialNumber, const QString &property, const QString &value,
                                      const QString &reason)
{
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    QString device = serialNumber;
    if (m_mapModel) {
        // A copy that has to live as long as `held`, which points into it. A serial without an
        // entry gives an empty table, and `held` is then its end.
        const auto before = m_valuesBeforeApply.value(serial);
        const auto held = before.constFind(property);
        // What the device last said, else what the model held before.
        if (DataSupply *supply = m_mapModel->getDataSupply(serial)) {
            device = supply->name();
            // The value was not set on the device, so the model should not go on holding it. When
            // restore() returns false and no earlier value is held either, the model stays as it
            // is.
            if (!DeviceReply::restore(supply, property) && held != before.constEnd())
                supply->setProperty(property, held.value());
        } else if (Light *light = m_mapModel->getPrimaryLightBySerialNumber(serial)) {
            device = light->name();
            if (!DeviceReply::restore(light, property) && held != before.constEnd())
                light->setProperty(property, held.value());
        }
    }
    const bool gateway = sameName(property, PROPERTY_DEFAULT_GATEWAY);
    const QString line = tr("ERROR: %1: property \"%2\" was not set to \"%3\": %4.")
                             .arg(device, property, gateway ? gatewayShown(value) : value, reason);
    m_writeNotice = m_writeNotice.isEmpty() ? line : m_writeNotice + QLatin1Char('\n') + line;
    if (!m_waitingForDevices)
        showWriteNotice();
    // The rows may still show the value that was not set; the reload brings the restored one,
    // unless edits are pending.
    refreshCurrentPage();
}

// Only reports: unlike handleWriteNotSent() it leaves the model's value alone, since silence does
// not tell whether the device took the write.
void SettingsPage::handleWriteUnanswered(const QString &device, const QString &property, const QString &asked)
{
    const bool gateway = sameName(property, PROPERTY_DEFAULT_GATEWAY);
    const QString line =
        tr("ERROR: %1: property \"%2\" was set to \"%3\" but the device did not answer; the write was not "
           "confirmed.")
            .arg(device, property, gateway ? gatewayShown(asked) : asked);
    m_writeNotice = m_writeNotice.isEmpty() ? line : m_writeNotice + QLatin1Char('\n') + line;
    if (!m_waitingForDevices)
        showWriteNotice();
}

// A good apply ends what the banner said of earlier ones: a refused value
// and writes that read back otherwise.
void SettingsPage::clearEarlierErrors()
{
    const QString shown = m_notificationBanner->text();
    // Compares the text itself, so another notice, such as the network error, stays up. The test
    // has to come before the clear below, which would empty what it compares with.
    const bool earlier = (!m_writeNotice.isEmpty() && shown == m_writeNotice)
        || shown.startsWith(INVALID_VALUE.left(INVALID_VALUE.indexOf(QLatin1String("%1"))));
    m_writeNotice.clear();
    if (earlier)
        m_notificationBanner->hide();
}

// Returns whether there was anything to show. The text is kept after showing, because
// clearEarlierErrors() compares the banner with it and later failures are added to it.
bool SettingsPage::showWriteNotice()
{
    if (m_writeNotice.isEmpty())
        return false;
    setNotificationBanner(m_writeNotice, QString());
    m_notificationBanner->show();
    return true;
}

void SettingsPage::handleKeystraButtonWarning()
{
    setNotificationBanner(BUTTON_WARNING, QString());
    m_notificationBanner->show();
    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("buttonWarningTimer"));
    timer->setSingleShot(true);
    timer->setInterval(BUTTON_WARNING_MS);
    connect(timer, &QTimer::timeout, this, &SettingsPage::hideNotificationBanner);
    connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start();
}

// ---------------------------------------------------------------- selection

DataSupply *SettingsPage::supplyOf(const Light *light) const
{
    // Null without a model or when the model finds no supply for the light, so callers test the
    // result.
    return m_mapModel ? m_mapModel->getDataSupply(light->DataSupplyUID()) : nullptr;
}

void SettingsPage::handleSelectedDevicesChanged(const QList<quint64> &selectedLights,
                                                const QList<QPair<quint64, int>> &selectedDataSupplyPorts,
                                                const QList<QString> &selectedNetworks)
{
    // Done even for an inactive page, or when the question below stops the change.
    m_networkInterfaceWidget->hide();
    setAddDeviceWindowVisible(false);
    if (!m_active)
        return;
    // Asked while the sets still hold the old selection, which the question names and to which the
    // edits belong. On false the page keeps that selection.
    if (!showUnsavedChangesWindow())
        return;
    m_writeNotice.clear();
    getSelectedLights(selectedLights);
    getSelectedDataSupplys(selectedDataSupplyPorts);

    if (!m_selectedLights.isEmpty()) {
        if (m_nodalicLightSelected)
            setCurrentPage(PAGE_NO_SETTINGS);
        else
            loadCurrentLightsSettings();
    } else if (!m_selectedDataSupplies.isEmpty()) {
        loadCurrentDataSupplysSettings();
    } else {
        setCurrentPage(PAGE_NO_SETTINGS);
        // Networks count only when both sets are empty; devices the model does not find are not in
        // the sets.
        if (!selectedNetworks.isEmpty()) {
            m_notificationBanner->hide();
            m_networkInterfaceWidget->show();
        }
    }
}

void SettingsPage::getSelectedLights(const QList<quint64> &uids)
{
    m_selectedLights.clear();
    m_nodalicLightSelected = false;
    if (!m_mapModel)
        return;
    for (quint64 uid : uids) {
        Light *light = m_mapModel->getLight(uid);
        // Skipped lights leave no trace: a selection of non-primary lights alone counts as no
        // lights at all.
        if (!light || !light->isPrimaryLight())
            continue;
        // One such light is enough to put the whole page on PAGE_NO_SETTINGS: of three lights with
        // one on a nodalic supply, none gets rows.
        if (DataSupply *supply = supplyOf(light); supply && supply->isNodalic())
            m_nodalicLightSelected = true;
        m_selectedLights.insert(light);
    }
}

void SettingsPage::getSelectedDataSupplys(const QList<QPair<quint64, int>> &rows)
{
    m_selectedDataSupplies.clear();
    if (!m_mapModel)
        return;
    for (const auto &row : rows) {
        // The port is not used, and the set folds repeats: rows (7, 1) and (7, 2) leave one
        // supply, so handleAddFixturesClicked() still sees a single one.
        if (DataSupply *supply = m_mapModel->getDataSupply(row.first))
            m_selectedDataSupplies.insert(supply);
    }
}

void SettingsPage::setCurrentPage(int page)
{
    // Staying on a page does not work out row visibility again; a change of m_commonPropertyNames
    // needs its own showLightProperties() call.
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    // Hiding comes first because two pages share m_firmwareEditor: going from lights to data
    // supplies hides it with the light page and then shows it again. The other order would leave
    // it hidden.
    for (int other = PAGE_NONE; other <= PAGE_LIGHT; ++other) {
        if (other != page)
            showPage(other, false);
    }
    showPage(page, true);
}

// Returns true when the caller may go on: nothing was modified, the edits were cleared, or
// ApplyAll() returned true. Closing the box gives false.
bool SettingsPage::showUnsavedChangesWindow()
{
    if (!hasModifications())
        return true;
    QString first;
    QString second;
    const QString several = QStringLiteral("devices");
    const QString hash = QStringLiteral("#");
    // A single device is named with its serial number; several, or a mix of both kinds, read
    // "devices (#)".
    if (!m_selectedLights.isEmpty() && !m_selectedDataSupplies.isEmpty()) {
        first = several;
        second = hash;
    } else if (!m_selectedLights.isEmpty()) {
        if (m_selectedLights.size() == 1) {
            first = (*m_selectedLights.cbegin())->name();
            second = (*m_selectedLights.cbegin())->getSerialNumberString();
        } else {
            first = several;
            second = hash;
        }
    } else if (!m_selectedDataSupplies.isEmpty()) {
        if (m_selectedDataSupplies.size() == 1) {
            first = (*m_selectedDataSupplies.cbegin())->name();
            second = (*m_selectedDataSupplies.cbegin())->getSerialNumberString();
        } else {
            first = several;
            second = hash;
        }
    }

    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Apply changes"));
    box.setText(QStringLiteral("Changes made on %1 (%2) have not been applied and will be lost. Do you want to "
                               "apply your changes?")
                    .arg(first, second));
    QPushButton *clear = box.addButton(QStringLiteral("Clear changes"), QMessageBox::ActionRole);
    QPushButton *apply = box.addButton(QStringLiteral("Apply changes"), QMessageBox::ActionRole);
    // Two action buttons alone give the box no escape button, so Escape and the close button would
    // do nothing. The hidden Abort takes that part and leads to the false at the end.
    QAbstractButton *abort = box.addButton(QMessageBox::Abort);
    abort->setVisible(false);
    box.setDefaultButton(apply);
    DialogSeam::exec(&box);
    QAbstractButton *clicked = box.clickedButton();
    if (clicked == clear) {
        UndoAll();
        return true;
    }
    if (clicked == apply)
        return ApplyAll();
    return false;
}

// ---------------------------------------------------------------- firmware

void SettingsPage::handleUpdateFirmwareButtonClicked()
{
    const QString path = FirmwareUpdateLauncher::chooseFirmwareFile(this);
    // An empty path means that there is no file to send. createDialog() may also give null, and
    // then nothing is connected.
    if (path.isEmpty())
        return;
    if (FirmwareUpdateDialog *dialog = FirmwareUpdateLauncher::createDialog(path, m_selectedDataSupplies,
                                                                            m_selectedLights, m_mapModel, this))
        connect(dialog, &QDialog::accepted, this, &SettingsPage::handleFirmwareUpdateFinished);
}

void SettingsPage::handleFirmwareUpdateFinished()
{
    // Reached through the dialog's accepted signal, so a cancelled dialog sends no states. The
    // devices asked about are those selected at this moment, and their states are passed on by
    // signal alone.
    const auto states = FirmwareUpdateLauncher::finishedDeviceStates(m_selectedDataSupplies, m_selectedLights);
    for (const auto &[key, state] : states)
        emit signalUpdateDeviceState(key, state);
}
