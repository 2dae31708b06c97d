/*
 * Fills the settings rows from the selected lights or data supplies. For either kind, a load drops
 * pending values, finds the property names that the whole selection holds, then folds the devices'
 * values into one text per name, with "--" where they differ. The results stay in the page's
 * m_common members, from which rows are shown, hidden, enabled and set. The name pass has to run
 * before the value pass, which walks the shared names and checks the common device name. Marks for
 * unconfirmed values come last, as they depend on the current page.
 */
#include "SettingsPage.h"

#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"
#include "NotificationBanner.h"
#include "PropertyComboBox.h"
#include "PropertyFirmware.h"
#include "PropertyKeystraButtons.h"
#include "PropertyNetworkMode.h"
#include "PropertySpinBox.h"
#include "PropertyText.h"
#include "PropertyWidget.h"
#include "ReportedValues.h"
#include "SettingsPageNames.h"
#include "SystemConfiguration.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/PropertyNames.h"

#include <QComboBox>
#include <QHostAddress>
#include <QSignalBlocker>
#include <QtEndian>

#include <algorithm>

// Loading the selection into the rows: the properties the selected devices
// share, each row with their common value or "--" where they differ.

using namespace SettingsPageNames;

namespace {

// These rows don't follow the shared property names: the data supply load shows them when the
// selection is a single keypad and hides them otherwise.
const QList<QString> KEYPAD_ROWS = {PROPERTY_BUTTONS_ENABLED, QStringLiteral("Open Configuration File"),
                                    QStringLiteral("Save Configuration File"),
                                    QStringLiteral("Factory Default Settings")};
// The keypad's settings that only its web interface reports.
const QList<QString> KEYPAD_WEB_ROWS = {PROPERTY_PROTOCOL_VERSION, PROPERTY_VEXA_OUTPUT_LIGHTS_PER_PORT,
                                        PROPERTY_PANEL_MODE, PROPERTY_PROXIMITY_SENSOR};
const QString INCOMPLETE_SCAN = QStringLiteral("Scan for properties on this device is incomplete. Please wait until "
                                               "current scan is complete or try to read from device again");

// A keypad's unicast address as its row shows it: a device-form number
// (lowest byte first, as the keypad sends it) in dotted form.
QString keypadAddressShown(const QString &text)
{
    // Text that doesn't parse as an unsigned 32-bit decimal, such as an address already in dotted
    // form, is returned unchanged. The cast to qint32 keeps the bit pattern of numbers above
    // 2147483647.
    bool number = false;
    const quint32 value = text.toUInt(&number, 10);
    return number ? SystemConfiguration::unicastAddressFromInt(qint32(value)) : text;
}

// First-stores, differ-gives-"--": folds one device's text into a shared one.
void fold(QHash<QString, QString> &common, const QString &name, const QString &value, bool first)
{
    // The first device's value is stored as it is, even when empty, so an empty first value and a
    // filled second one count as different.
    if (first) {
        common.insert(name, value);
        return;
    }
    // No entry after the first device means that an earlier device lacked the name, so the result
    // is "--" whatever this value is. Once set, "--" stays: values 5, 5, 7, 5 give 5, 5, "--",
    // "--".
    auto it = common.find(name);
    if (it == common.end())
        common.insert(name, DIFFER);
    else if (*it != DIFFER && *it != value)
        *it = DIFFER;
}

// Does for a single string what fold does for a table entry. The flag, not an empty text, marks
// the first device: "" followed by "1.2" gives "--", not "1.2".
void foldText(QString &common, const QString &value, bool first)
{
    if (first)
        common = value;
    else if (common != DIFFER && common != value)
        common = DIFFER;
}

// Loads a value; a list row shows "--" for a value outside its list rather
// than keeping what the previous selection left in it.
void loadValue(PropertyWidget *editor, const QString &value)
{
    if (qobject_cast<PropertyComboBox *>(editor)) {
        if (auto *combo = editor->findChild<QComboBox *>()) {
            // MatchFixedString ignores case, so "on" finds an entry "On" and no extra "--" is
            // added.
            if (combo->findText(value, Qt::MatchFixedString) < 0) {
                // Adding the entry is part of loading, not a choice by the user, so the editor's
                // own signals are held back until this block ends.
                const QSignalBlocker blocker(editor);
                editor->addInvalidSelection(DIFFER);
            }
        }
    }
    // Runs for every kind of row and after the blocker is gone, so signals that the editor sends
    // while taking the value do get through.
    editor->setValue(value);
}

// The key under which a row's value is marked.
QString reportedKey(const QString &row)
{
    // The page's header and universe rows go by keys of their own, while the devices' reported
    // values are asked for under the keys ReportedValues gives. Case is ignored in the match, and
    // a row with no special key is looked up by its own name.
    if (sameName(row, KEY_NAME))
        return ReportedValues::name();
    if (sameName(row, KEY_IP))
        return ReportedValues::ipAddress();
    if (sameName(row, VEXA_UNIVERSE_KEY))
        return ReportedValues::universe();
    return row;
}

} // namespace

// The gateway as its row shows it: the device's number, bytes reversed, as
// a dotted address; a text that is no number is 0.0.0.0.
QString SettingsPage::gatewayShown(const QString &deviceForm)
{
    // Example: the device's 16885952 is 0x0101A8C0; swapped it is 0xC0A80101, which QHostAddress
    // prints as 192.168.1.1.
    bool ok = false;
    const quint32 number = deviceForm.toUInt(&ok, 10);
    return QHostAddress(qbswap(ok ? number : 0u)).toString();
}

void SettingsPage::showFirmwareVersion(const QString &version)
{
    // Both load functions set the version through here, so the remembered text and the one given
    // to the editor stay the same.
    m_shownFirmwareVersion = version;
    m_firmwareEditor->setVersion(version);
}

void SettingsPage::loadCurrentLightsSettings()
{
    // Reloading resets every row; no pending value outlives it.
    clearPendingTables();
    // Sent before any row is filled; sent later, it would reach rows that already hold the new
    // selection's values.
    emit resetProperty();

    // The order matters: this call sets the shared names and the start-up channel count that
    // getLightsData loops over.
    getLightProperties();
    getLightsData();
    // The page without settings appears just when all three sources are empty: no common DMX
    // address row, no shared property and no start-up channel. One of them is enough to keep the
    // light page.
    if (m_commonDmxAddress == -1 && m_commonPropertyNames.isEmpty() && m_startupChannelCount == 0) {
        setCurrentPage(PAGE_NO_SETTINGS);
        return;
    }
    if (m_currentPage != PAGE_LIGHT)
        setCurrentPage(PAGE_LIGHT);

    if (m_selectedLights.size() == 1) {
        m_lightSerialText->setValue((*m_selectedLights.cbegin())->getSerialNumberString());
        m_lightSerialText->setPlaceholder(false);
    } else {
        m_lightSerialText->setValue(QStringLiteral("Multiple"));
        m_lightSerialText->setPlaceholder(true);
    }

    // The common address has three meanings: -1 when some selected light is no fixture or has no
    // DMX address, 0 when the addresses differ, and otherwise the shared address counted from 1.
    if (m_commonDmxAddress == -1) {
        m_dmxAddressEditor->hide();
    } else {
        m_dmxAddressEditor->setEnabled(true);
        m_dmxAddressEditor->show();
        // The special text has to be in place before the 0 is loaded below, and has to go again
        // for a real address, since the editor is reused from one selection to the next.
        if (m_commonDmxAddress == 0)
            m_dmxAddressEditor->setSpecialValue(DIFFER);
        else
            m_dmxAddressEditor->removeSpecialValue();
        m_dmxAddressEditor->setValue(int(m_commonDmxAddress));
    }

    for (const QString &name : LIGHT_PROPERTY_NAMES) {
        PropertyWidget *editor = m_lightPropertyEditors.value(name);
        if (!editor)
            continue;
        // A row appears when every selected light holds the property. If their values differ it
        // still appears, with "--" as its value.
        if (m_commonPropertyNames.contains(name)) {
            editor->show();
            editor->setEnabled(true);
            loadValue(editor, m_commonPropertyValues.value(name));
        } else {
            editor->hide();
        }
    }

    displayStartupColors();

    showFirmwareVersion(m_commonFirmwareVersion);
    // An empty version hides the row, and so do lights with different names, whose versions are
    // not compared. Lights of one name with different versions keep the row, showing "--".
    m_firmwareEditor->setVisible(!m_commonFirmwareVersion.isEmpty() && m_commonDeviceFamily != DIFFER);
    showUnconfirmedRows();
}

// Marks a row when at least one selected device has an unconfirmed value for it. The page check is
// part of each condition, so rows of the page that is not current have their mark cleared rather
// than left over.
void SettingsPage::showUnconfirmedRows()
{
    auto anyLight = [this](const QString &key) {
        return std::any_of(m_selectedLights.cbegin(), m_selectedLights.cend(),
                           [&key](const Light *light) { return light->reported().unconfirmed(key); });
    };
    auto anySupply = [this](const QString &key) {
        return std::any_of(m_selectedDataSupplies.cbegin(), m_selectedDataSupplies.cend(),
                           [&key](const DataSupply *supply) { return supply->reported().unconfirmed(key); });
    };
    const bool lights = m_currentPage == PAGE_LIGHT;
    m_dmxAddressEditor->setUnconfirmed(lights && anyLight(PROPERTY_DMX_ADDRESS));
    for (auto it = m_lightPropertyEditors.cbegin(); it != m_lightPropertyEditors.cend(); ++it)
        it.value()->setUnconfirmed(lights && anyLight(it.key()));
    const bool supplies = m_currentPage == PAGE_DATA_SUPPLY;
    // Header and property rows are handled alike, but their keys go through reportedKey first; the
    // light rows above use their names directly.
    for (const auto *editors : {&m_dataSupplyHeaderEditors, &m_dataSupplyPropertyEditors}) {
        for (auto it = editors->cbegin(); it != editors->cend(); ++it)
            it.value()->setUnconfirmed(supplies && anySupply(reportedKey(it.key())));
    }
}

void SettingsPage::getLightProperties()
{
    if (!m_active)
        return;
    m_commonPropertyNames.clear();
    m_commonDeviceName.clear();
    m_commonDeviceFamily.clear();
    // Starts from every name the page knows and lets each light narrow the set, so what remains is
    // held by all of them.
    m_commonPropertyNames = QSet<QString>(LIGHT_PROPERTY_NAMES.cbegin(), LIGHT_PROPERTY_NAMES.cend());
    QSet<QString> startupCandidates;
    for (const QString &name : qAsConst(m_startupChannelNames))
        startupCandidates.insert(name);

    // The notice is up while any selected light still lacks a completed read.
    bool incomplete = false;
    for (Light *light : qAsConst(m_selectedLights)) {
        DataSupply *supply = supplyOf(light);
        QList<QString> names = light->getPropertiesList();
        // LED chemistry counts for fixtures alone, so a single non-fixture in the selection
        // removes that row for all, even if it holds the property.
        if (!light->isFixture())
            names.removeAll(PROPERTY_LED_CHEMISTRY);
        const QSet<QString> held(names.cbegin(), names.cend());
        m_commonPropertyNames.intersect(held);
        startupCandidates.intersect(held);

        const QString name = light->name();
        // An empty name stands for "none taken yet". After a mismatch the name is "--", and
        // further lights leave it so.
        if (m_commonDeviceName.isEmpty()) {
            m_commonDeviceName = name;
            // For lights the family is just a copy of the name, so the family check on the
            // firmware row is in effect a check for equal names.
            m_commonDeviceFamily = name;
        } else if (name != m_commonDeviceName) {
            m_commonDeviceName = DIFFER;
            m_commonDeviceFamily = DIFFER;
        }

        // Complete once it holds what the page reads: a property its reads
        // never ask (a fixture's "Thermal Shutdown") would keep it waiting.
        const QStringList missing = light->missingPropertiesOfCategories(m_propertyCategories);
        const bool unread = std::any_of(missing.cbegin(), missing.cend(),
                                        [this](const QString &name) { return m_readPropertyNames.contains(name); });
        // A light on a USB supply counts as complete whatever it lacks. The pointer is tested
        // because a light may have no supply.
        const bool complete = !unread || (supply && supply->isUsbType());
        if (!complete)
            incomplete = true;
    }
    // A read-back mismatch outranks the scan notice.
    if (!showWriteNotice() && incomplete) {
        setNotificationBanner(INCOMPLETE_SCAN, QString());
        m_notificationBanner->show();
    } else if (m_writeNotice.isEmpty()) {
        m_notificationBanner->hide();
    }
    // Counts the start-up channel names that every selected light holds; getLightsData and
    // displayStartupColors use it as their upper bound.
    m_startupChannelCount = quint8(startupCandidates.size());
}

void SettingsPage::getLightsData()
{
    m_commonDmxAddress = 0;
    m_commonPropertyValues.clear();
    m_commonStartupValues.clear();
    m_commonFirmwareVersion.clear();

    // The mode lists are rebuilt here, before the rows get their values, because loadValue decides
    // between a real entry and "--" by searching the list as it then stands.
    if (m_lightPropertyEditors.contains(PROPERTY_COLOR_CONTROL_MODE))
        setAvailableColorControlModes(PROPERTY_COLOR_CONTROL_MODE);
    if (m_lightPropertyEditors.contains(PROPERTY_EASYLOCK_MODE))
        setAvailableColorControlModes(PROPERTY_EASYLOCK_MODE);

    bool first = true;
    for (Light *light : qAsConst(m_selectedLights)) {
        if (light->isFixture() && light->hasProperty(PROPERTY_DMX_ADDRESS)) {
            // Once one light has no address to share, -1 stays for the rest of the loop, whatever
            // the later lights hold.
            if (m_commonDmxAddress != -1) {
                // Channels count from 0 and shown addresses from 1, which leaves 0 free to mean
                // "differ". Channels 0, 0 and 4 give 1, 1 and then 0; the 0 stays, since no later
                // address from 1 up equals it.
                const qint64 address = qint64(light->channel()) + 1;
                if (first)
                    m_commonDmxAddress = address;
                else if (address != m_commonDmxAddress)
                    m_commonDmxAddress = 0;
            }
        } else {
            m_commonDmxAddress = -1;
        }

        for (const QString &name : qAsConst(m_commonPropertyNames))
            fold(m_commonPropertyValues, name, light->getProperty(name), first);

        // Start-up channels: a light that lacks one another light holds
        // makes it differ.
        for (int i = 0; i < m_startupChannelCount; ++i) {
            const QString name = m_startupChannelNames.value(quint8(i));
            // If an earlier light lacked the name, fold finds no entry and stores "--". The branch
            // below handles the reverse, where this light lacks what an earlier one held.
            if (light->hasProperty(name))
                fold(m_commonStartupValues, name, light->getProperty(name), first);
            else if (!first && m_commonStartupValues.contains(name))
                m_commonStartupValues.insert(name, DIFFER);
        }

        // Versions are compared just among lights of one name; otherwise the text stays empty,
        // which hides the firmware row.
        if (m_commonDeviceName != DIFFER) {
            QString version = light->getProperty(PROPERTY_FIRMWARE_VERSION);
            if (version.isEmpty())
                version = light->getProperty(PROPERTY_SFT_VERSION);
            foldText(m_commonFirmwareVersion, version, first);
        }
        first = false;
    }
}

void SettingsPage::setAvailableColorControlModes(const QString &name)
{
    // The table maps a mode's shown name to its number as text. All names are offered at first,
    // and each light then strikes out those it doesn't support.
    const QHash<QString, QString> table = m_propertyMapper->getPropertyValues(name);
    QSet<QString> offered;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        offered.insert(it.key());
    DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    for (Light *light : qAsConst(m_selectedLights)) {
        // The dictionary is asked with the chemistry as a user-format token, so the light's number
        // is translated first.
        const QString chemistry = m_propertyMapper->toTokenUserFormat(QStringLiteral("LED_CHEMISTRY"),
                                                                      QString::number(light->getLedChemistry()));
        const QList<quint64> modes =
            dictionary->getTintlockIOModes(light->serialNumber(), light->getProperty(PROPERTY_DEVICE_INFO), chemistry);
        QSet<QString> names;
        // Looks the name up backwards, by number. With a table of A=1 and B=2, a light with modes
        // 1 and 2 gives {A, B}, one with mode 2 gives {B}, and together they leave B on offer. A
        // mode that the table lacks gives an empty name.
        for (quint64 mode : modes) {
            const QString value = QString::number(mode);
            QString modeName;
            for (auto it = table.cbegin(); it != table.cend(); ++it) {
                if (it.value() == value) {
                    modeName = it.key();
                    break;
                }
            }
            names.insert(modeName);
        }
        offered.intersect(names);
    }
    // The empty name that an unlisted mode produces must not become an entry in the list.
    offered.remove(QString());
    if (PropertyWidget *editor = m_lightPropertyEditors.value(name)) {
        QList<QString> items(offered.cbegin(), offered.cend());
        // A QSet has no fixed order, so without sorting the entries could change places from one
        // load to the next.
        std::sort(items.begin(), items.end());
        editor->setItemList(items);
        const QSignalBlocker blocker(editor);
        // Lights that differ need an entry to show, so "--" is added on top of the shared modes,
        // with the editor's signals held back.
        editor->addInvalidSelection(DIFFER);
    }
}

// Serves both pages: the rows depend on the count and values that the last value pass left. With a
// count of 3, editors 0 to 2 are shown and enabled, and the rest are hidden and disabled.
void SettingsPage::displayStartupColors()
{
    for (int i = 0; i < m_startupColorEditors.size(); ++i) {
        PropertySpinBox *editor = m_startupColorEditors.at(i);
        if (i < m_startupChannelCount) {
            if (m_startupChannelNames.contains(quint8(i))) {
                const QString name = m_startupChannelNames.value(quint8(i));
                // A channel without a stored value shows "--" instead of keeping the previous
                // selection's number.
                editor->setValue(m_commonStartupValues.value(name, DIFFER));
            }
            editor->show();
            editor->setEnabled(true);
        } else {
            editor->hide();
            editor->setEnabled(false);
        }
    }
}

void SettingsPage::loadCurrentDataSupplysSettings()
{
    clearPendingTables();
    emit resetProperty();

    // The banner may still show a scan notice from an earlier selection, so it is hidden unless a
    // write notice is to stay up.
    if (!showWriteNotice())
        m_notificationBanner->hide();
    setCurrentPage(PAGE_DATA_SUPPLY);
    getDataSupplyProperties();
    getDataSupplysData();

    const bool single = m_selectedDataSupplies.size() == 1;
    // Null unless exactly one supply is selected. Each use below is guarded by single, or by
    // keypad, which can be true just when single is.
    DataSupply *only = single ? *m_selectedDataSupplies.cbegin() : nullptr;

    if (PropertyWidget *serial = m_dataSupplyHeaderEditors.value(KEY_SERIAL)) {
        serial->setValue(single ? only->getSerialNumberString() : QStringLiteral("Multiple"));
        serial->setPlaceholder(!single);
    }
    if (PropertyWidget *name = m_dataSupplyHeaderEditors.value(KEY_NAME)) {
        name->setValue(m_commonDataSupplyName);
        // Name and IP address belong to one device, so with several supplies selected these rows
        // are shown but can't be edited.
        name->setEnabled(single);
    }
    if (PropertyWidget *address = m_dataSupplyHeaderEditors.value(KEY_IP)) {
        address->setValue(single ? only->getIPAddress() : DIFFER);
        address->setEnabled(single);
    }

    bool keypad = false;
    if (single)
        keypad = DeviceDictionary::getInstance()->isKeystraUToneKeypad(only->getSerialNumber());
    // Each keypad's web settings are its own: read from it or set for it.
    SystemConfiguration *configuration = keypad ? SystemConfiguration::ofKeypad(only->getIPAddress()) : nullptr;
    // True when the keypad's configuration holds all of button1 to button6. For any other device
    // the loop condition fails at once, so the null configuration is not touched.
    bool buttonsRead = keypad;
    for (int button = 1; button <= 6 && keypad; ++button)
        buttonsRead = buttonsRead && configuration->holds(QStringLiteral("button%1").arg(button));
    if (auto *mode = qobject_cast<PropertyNetworkMode *>(m_dataSupplyPropertyEditors.value(PROPERTY_NETWORK_MODE)))
        mode->setKeypadAddress(keypadUnicastAddress(configuration));

    // A keypad's rows that only its web interface gives show "--" until read.
    bool webRead = buttonsRead;
    for (const QString &name : qAsConst(DATA_SUPPLY_PROPERTY_NAMES)) {
        PropertyWidget *editor = m_dataSupplyPropertyEditors.value(name);
        if (!editor)
            continue;
        if (m_commonPropertyNames.contains(name)) {
            editor->show();
            // The universe can be edited for a single supply only, while the other shared
            // properties stay editable for several at once.
            editor->setEnabled(name == VEXA_UNIVERSE_KEY ? m_selectedDataSupplies.size() < 2 : true);
            loadValue(editor, m_commonPropertyValues.value(name));
        } else if (keypad && KEYPAD_WEB_ROWS.contains(name)) {
            editor->show();
            editor->setEnabled(true);
            loadValue(editor, DIFFER);
            webRead = false;
        } else {
            editor->hide();
        }
    }

    displayStartupColors();

    showFirmwareVersion(m_commonFirmwareVersion);
    // Besides the checks used for lights, a family name containing "Keystra" hides the firmware
    // row.
    m_firmwareEditor->setVisible(!m_commonFirmwareVersion.isEmpty() && m_commonDeviceFamily != DIFFER
                                 && !m_commonDeviceFamily.contains(QLatin1String("Keystra")));
    m_bootloaderVersionText->setValue(m_commonBootloaderVersion);
    m_bootloaderVersionText->setVisible(!m_commonBootloaderVersion.isEmpty() && m_commonDeviceFamily != DIFFER);
    m_macText->setValue(m_commonMacAddress);
    m_macText->setVisible(!m_commonMacAddress.isEmpty() && m_commonDeviceName != DIFFER);

    // Has to come after the rows above are set up, because it hides some that they have just
    // shown.
    if (single && only->isUsbType())
        loadUSBSettingsPage(only);
    for (const QString &name : KEYPAD_ROWS) {
        if (PropertyWidget *editor = m_dataSupplyPropertyEditors.value(name)) {
            editor->setVisible(keypad);
            if (keypad) {
                // The buttons row gets the configuration before its value is set, so it already
                // points at this keypad when it is loaded.
                if (auto *buttons = qobject_cast<PropertyKeystraButtons *>(editor))
                    buttons->setConfiguration(configuration);
                editor->setValue(QString());
                if (!buttonsRead)
                    editor->setPlaceholder(true);
            }
        }
    }
    // What the keypad's web interface did not give is not read.
    if (keypad && !webRead && !showWriteNotice()) {
        setNotificationBanner(INCOMPLETE_SCAN, QString());
        m_notificationBanner->show();
    }
    showUnconfirmedRows();
}

// The unicast address the network mode row shows: the selected keypads'
// own as their replies gave it; else what the keypad's own configuration
// holds; else none (not read).
QString SettingsPage::keypadUnicastAddress(const SystemConfiguration *configuration) const
{
    QString common;
    bool first = true;
    for (const DataSupply *supply : qAsConst(m_selectedDataSupplies)) {
        // One supply without the property discards what was folded so far. Setting first back to
        // true records that there is no common address, and the same holds for an empty selection.
        if (!supply->hasProperty(PROPERTY_UNICAST_IP_ADDRESS)) {
            common = QString();
            first = true;
            break;
        }
        // Addresses are compared in their shown form, so a number and the dotted text of the same
        // address count as equal. Keypads with different addresses give "--".
        foldText(common, keypadAddressShown(supply->getProperty(PROPERTY_UNICAST_IP_ADDRESS)), first);
        first = false;
    }
    if (!first)
        return common;
    if (configuration && configuration->holds(QStringLiteral("dmx_unicast_ip")))
        return configuration->DMXUnicastIpAddress();
    return QString(QLatin1String(""));
}

void SettingsPage::getDataSupplyProperties()
{
    m_commonPropertyNames.clear();
    m_commonDeviceName.clear();
    m_commonDeviceFamily.clear();
    // Assumed true until a supply says otherwise; getDataSupplysData reads start-up channels only
    // while it holds.
    m_allDataSuppliesNodalic = true;
    m_commonPropertyNames = QSet<QString>(DATA_SUPPLY_PROPERTY_NAMES.cbegin(), DATA_SUPPLY_PROPERTY_NAMES.cend());
    for (DataSupply *supply : qAsConst(m_selectedDataSupplies)) {
        const QString name = supply->name();
        if (m_commonDeviceName.isEmpty())
            m_commonDeviceName = name;
        else if (name != m_commonDeviceName)
            m_commonDeviceName = DIFFER;
        // Unlike for lights, the family is asked for separately, so supplies with different names
        // can still share one and have their versions compared.
        const QString family = supply->getDeviceFamily();
        if (m_commonDeviceFamily.isEmpty())
            m_commonDeviceFamily = family;
        else if (family != m_commonDeviceFamily)
            m_commonDeviceFamily = DIFFER;
        if (!supply->isNodalic())
            m_allDataSuppliesNodalic = false;
        const QList<QString> names = supply->getPropertiesList();
        m_commonPropertyNames.intersect(QSet<QString>(names.cbegin(), names.cend()));
    }
    // Added after the narrowing because the universe comes from getUniverseNumber, not from the
    // property list; an earlier insert could be struck out by a supply that doesn't list it.
    m_commonPropertyNames.insert(VEXA_UNIVERSE_KEY);
}

void SettingsPage::getDataSupplysData()
{
    m_commonDataSupplyName.clear();
    m_commonPropertyValues.clear();
    m_commonStartupValues.clear();
    m_commonFirmwareVersion.clear();
    m_commonBootloaderVersion.clear();
    m_commonMacAddress.clear();
    // Reset here because the start-up block below is skipped for mixed or non-nodalic selections;
    // a count of 0 then hides all the colour rows.
    m_startupChannelCount = 0;

    QSet<quint8> startupIndices;
    bool first = true;
    for (DataSupply *supply : qAsConst(m_selectedDataSupplies)) {
        foldText(m_commonDataSupplyName, supply->name(), first);
        for (const QString &name : qAsConst(m_commonPropertyNames)) {
            QString value;
            // The universe and the gateway need their own reading, the latter converted from
            // device number to dotted address; the other names are read as stored.
            if (sameName(name, VEXA_UNIVERSE_KEY))
                value = QString::number(supply->getUniverseNumber());
            else if (name.contains(PROPERTY_DEFAULT_GATEWAY))
                value = gatewayShown(supply->getProperty(PROPERTY_DEFAULT_GATEWAY));
            else
                value = supply->getProperty(name);
            fold(m_commonPropertyValues, name, value, first);
        }
        if (m_allDataSuppliesNodalic && m_commonDeviceName != DIFFER) {
            for (auto it = m_startupChannelNames.cbegin(); it != m_startupChannelNames.cend(); ++it) {
                if (supply->hasProperty(it.value())) {
                    // Tracked per channel name, not per supply. The first holder stores its value
                    // only if it is also the first supply; a later first holder means an earlier
                    // supply lacked the channel, so "--" is stored.
                    const bool firstHolder = !m_commonStartupValues.contains(it.value());
                    if (firstHolder && !first)
                        m_commonStartupValues.insert(it.value(), DIFFER); // an earlier supply lacks it
                    else
                        fold(m_commonStartupValues, it.value(), supply->getProperty(it.value()), firstHolder);
                    startupIndices.insert(it.key());
                } else if (m_commonStartupValues.contains(it.value())) {
                    // The reverse case: an earlier supply holds this channel and the current one
                    // doesn't.
                    m_commonStartupValues.insert(it.value(), DIFFER);
                }
            }
        }
        // Versions are compared within one family and the MAC address within one name. Where the
        // check fails the text stays empty, and the load hides that row.
        if (m_commonDeviceFamily != DIFFER) {
            foldText(m_commonFirmwareVersion, supply->getVersionString(), first);
            foldText(m_commonBootloaderVersion, supply->getProperty(PROPERTY_BOOTLOADER_VERSION), first);
        }
        if (m_commonDeviceName != DIFFER)
            foldText(m_commonMacAddress, supply->getMacString(), first);
        first = false;
    }
    // Counts the channels that at least one supply holds, whereas for lights a channel counts only
    // if all hold it. If one supply holds channels 0 and 1 and another just 0, the count is 2 and
    // channel 1 shows "--".
    m_startupChannelCount = quint8(startupIndices.size());
}

void SettingsPage::loadUSBSettingsPage(DataSupply *supply)
{
    // Takes away the rows not shown for a USB supply. It only hides, so the serial row and the
    // other shared property rows stay as the caller left them.
    Q_UNUSED(supply)
    m_firmwareEditor->hide();
    m_bootloaderVersionText->hide();
    m_macText->hide();
    if (PropertyWidget *editor = m_dataSupplyHeaderEditors.value(KEY_NAME))
        editor->hide();
    if (PropertyWidget *editor = m_dataSupplyHeaderEditors.value(KEY_IP))
        editor->hide();
    // The universe key is put among the shared names for every selection, so the caller has
    // already shown this row and it must be hidden again here.
    if (PropertyWidget *editor = m_dataSupplyPropertyEditors.value(VEXA_UNIVERSE_KEY))
        editor->hide();
}
