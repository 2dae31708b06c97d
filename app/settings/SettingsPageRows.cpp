/*
 * Builds the widget tree of the settings page and fills it with one editor per property. Display
 * names come from static lists; for each one the property mapper's value kind or an entry of the
 * named-row table picks a factory, and most factories wire the new editor to the page's modify,
 * reset and apply traffic. The finished editor goes into a layout of m_ui and into a map keyed by
 * name. buildForm has to run before the setUp methods, because they add to its layouts.
 * DATA_SUPPLY_PROPERTY_NAMES is shared, changeable state: the USB pass appends to it, so its
 * readers here filter the USB names out.
 */
#include "SettingsPage.h"

#include "PropertyButton.h"
#include "PropertyCheckBox.h"
#include "PropertyComboBox.h"
#include "PropertyDateTime.h"
#include "PropertyFirmware.h"
#include "PropertyFixtureType.h"
#include "PropertyKeystraButtons.h"
#include "PropertyLineEdit.h"
#include "PropertyNetworkMode.h"
#include "PropertySpinBox.h"
#include "PropertyText.h"
#include "PropertyWidget.h"
#include "SettingsPageForm.h"
#include "SettingsPageNames.h"
#include "SettingsPageRowTable.h"
#include "SystemConfiguration.h"
#include "USBDevice.h"
#include "access/VexaReadInterface.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/UtilitiesConstants.h"

#include "AddDevicesWindow.h"
#include "NetworkInterfaceWidget.h"
#include "dictionary/PropertyNames.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// The page's form and its rows: the layouts, one editor per property of the
// row lists, the header, start-up colour, firmware and network rows. The
// rows chosen by display name are those of SettingsPageRowTable.h.

Q_LOGGING_CATEGORY(lcSettingsPage, "app.settings")

using namespace SettingsPageNames;
using SettingsPageRowTable::findNamedRow;
using SettingsPageRowTable::NamedRow;
using SettingsPageRowTable::RowEditor;
using SettingsPageRowTable::RowPass;

namespace {

// Gives 25 names in rising order, "GMT -12" to "GMT +12". The sign is written on its own and qAbs
// strips it from the number, since a positive number would print without its plus: -3 becomes "GMT
// -3", 5 becomes "GMT +5", and 0 stands as plain "GMT".
QList<QString> timeZoneNames()
{
    QList<QString> names;
    for (int offset = -12; offset <= 12; ++offset) {
        if (offset == 0)
            names << QStringLiteral("GMT");
        else
            names << QStringLiteral("GMT %1%2").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(qAbs(offset));
    }
    return names;
}

} // namespace

// The row lists stay packed, one name after another.
// clang-format off
const QList<QString> SettingsPage::LIGHT_PROPERTY_NAMES = {
    PROPERTY_DIMMING_CURVE, PROPERTY_RESOLUTION, PROPERTY_TINTLOCK, PROPERTY_COLOR_CONTROL_MODE, PROPERTY_EASYLOCK_MODE,
    PROPERTY_DMX_PERSONALITY, PROPERTY_YW_XW_INPUT_MODE, PROPERTY_YW_INPUT_MODE, "Tintlock CRI Targeting",
    "White Point Optimization", "LED Speed", "Autotrace", PROPERTY_LED_CHEMISTRY, "Pixel Resolution",
    PROPERTY_PIXEL_CELL_COUNT, "Pixel Order", "Scale Factor", "Display Invert", "Pan Invert", "Tilt Invert",
    "Pan Tilt Swap", "Device SKU", PROPERTY_HALF_FULL_MODE, "Saturation Optimization", "Channel 1 Scale Factor",
    "Channel 2 Scale Factor", "Channel 3 Scale Factor", "Channel 4 Scale Factor", "Channel 5 Scale Factor",
    "Scale Channel 1", "Scale Channel 2", "Scale Channel 3", "Scale Channel 4", "Scale Channel 5"};

// Not const, unlike the other lists: setUpUSBProperties appends the USB names. Being static, it
// keeps them for every page built later in the run.
QList<QString> SettingsPage::DATA_SUPPLY_PROPERTY_NAMES = {
    PROPERTY_SUBNET_MASK, PROPERTY_DEFAULT_GATEWAY, PROPERTY_DMX_ADDRESS, PROPERTY_BASE_LIGHT_NUMBER, VEXA_UNIVERSE_KEY,
    "DMX Mode", "DMX Input", "Power Mode", "Power Time", "HXU Power Mode", "HXU Extended Power State",
    "Powerup Blinkscan", "Number of Ports", "Fixture Length", PROPERTY_PROTOCOL_VERSION, "Global Scale Factor",
    "Scale Factor Port 1", "Scale Factor Port 2", "Pixel Resolution", PROPERTY_RESOLUTION, PROPERTY_LED_CHEMISTRY,
    PROPERTY_CONNECTED_LED_CHEMISTRY, PROPERTY_DIMMING_CURVE, PROPERTY_COLOR_CONTROL_MODE, PROPERTY_EASYLOCK_MODE,
    "Rotation", "Current Node Count", "Factory Node Count", "Node Count on Port 1", "Node Count on Port 2",
    "Port 1 Channels per Node", "Port 2 Channels per Node", "Port 1 Universe", "Port 2 Universe", "Port 3 Universe",
    "Port 4 Universe", "Port 5 Universe", "Port 6 Universe", "Port 7 Universe", "Port 8 Universe", "Port 9 Universe",
    "Port 10 Universe", "Port 11 Universe", "Port 12 Universe", "Port 13 Universe", "Port 14 Universe",
    "Port 15 Universe", "Port 16 Universe", PROPERTY_VEXA_OUTPUT_LIGHTS_PER_PORT, PROPERTY_NETWORK_MODE,
    PROPERTY_START_UP_SHOW, PROPERTY_KEYSTRA_TINTLOCK_PROFILE, PROPERTY_PANEL_MODE, PROPERTY_BUTTONS_ENABLED,
    PROPERTY_SOUND_ON_KEYPRESS, PROPERTY_PROXIMITY_SENSOR, PROPERTY_NIGHT_MODE, PROPERTY_PANEL_LOCKOUT,
    "Open Configuration File", "Save Configuration File", "Factory Default Settings", "Fan Speed",
    "Channel 1 Scale Factor", "Channel 2 Scale Factor", "Channel 3 Scale Factor", "Channel 4 Scale Factor",
    "Scale Channel 1", "Scale Channel 2", "Scale Channel 3", "Scale Channel 4", "Scale Channel 5", "Vexa Input Routing",
    "DMX Input Routing", "sACN Input Routing", PROPERTY_SACN_UNIVERSE, "Internal Show Routing", "0-10v Mode",
    "Fixed Color Mode", "Device SKU", "Contractor Test Mode"};
// clang-format on

namespace {
// Takes the second member of each pair and keeps the table's order, which becomes the order of the
// USB rows on the page.
QList<QString> usbDisplayNames()
{
    QList<QString> names;
    for (const auto &row : USBConstants::USB_PROPERTY_NAMES)
        names.append(row.second);
    return names;
}
} // namespace

const QList<QString> SettingsPage::USB_PROPERTY_NAMES = usbDisplayNames();

const QList<QString> SettingsPage::TIME_ZONE_NAMES = timeZoneNames();

// Reaches the combo box in this order; unlike the catalogue lists of the supply pass it is not
// sorted.
const QList<QString> SettingsPage::ACTIVE_SHOW_NAMES = {"Fixed Color", "Fixed White", "Black Color", "Random Color",
                                                        "Color Wash", "Rainbow Wash", "Chasing", "Custom Show"};

// Stacks the banner row, the add-devices area and the property area in one outer column. Neither
// area is hidden here. Widgets and layouts made without a parent get their owner when they are
// handed to a scroll area or an outer layout, so each of them must be handed over.
void SettingsPage::buildForm()
{
    // A name the creator has already given is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SettingsPage"));
    resize(443, 300);
    setWindowTitle(QStringLiteral("Form"));
    Form &f = *m_ui;

    f.verticalLayout = new QVBoxLayout(this);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.verticalLayout->setContentsMargins(0, 0, 0, 0);

    f.horizontalLayoutNotificationBanner = new QHBoxLayout();
    f.horizontalLayoutNotificationBanner->setObjectName(QStringLiteral("horizontalLayoutNotificationBanner"));
    // A margin of -1 means unset, which leaves that side to Qt; only the top is forced to 0.
    f.horizontalLayoutNotificationBanner->setContentsMargins(-1, 0, -1, -1);
    f.verticalLayout->addLayout(f.horizontalLayoutNotificationBanner);

    f.scrollAreaAddDevices = new QScrollArea(this);
    f.scrollAreaAddDevices->setObjectName(QStringLiteral("scrollAreaAddDevices"));
    f.scrollAreaAddDevices->setFocusPolicy(Qt::NoFocus);
    f.scrollAreaAddDevices->setAutoFillBackground(true);
    f.scrollAreaAddDevices->setFrameShape(QFrame::NoFrame);
    f.scrollAreaAddDevices->setFrameShadow(QFrame::Plain);
    // Lets the area stretch its content to the viewport; without it the content would stay at its
    // own size hint.
    f.scrollAreaAddDevices->setWidgetResizable(true);
    f.scrollAreaAddDevices->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    f.addDevicesWindowScrollArea = new QWidget();
    f.addDevicesWindowScrollArea->setObjectName(QStringLiteral("addDevicesWindowScrollArea"));
    f.verticalLayoutAddDeviceMain = new QVBoxLayout(f.addDevicesWindowScrollArea);
    f.verticalLayoutAddDeviceMain->setObjectName(QStringLiteral("verticalLayoutAddDeviceMain"));
    f.verticalLayout_addDevices = new QVBoxLayout();
    f.verticalLayout_addDevices->setObjectName(QStringLiteral("verticalLayout_addDevices"));
    f.verticalLayout_addDevices->setContentsMargins(0, 10, -1, -1);
    f.verticalLayoutAddDeviceMain->addLayout(f.verticalLayout_addDevices);
    // Takes up the spare height, so that the form above it stays at the top.
    f.verticalLayoutAddDeviceMain->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    f.scrollAreaAddDevices->setWidget(f.addDevicesWindowScrollArea);
    f.verticalLayout->addWidget(f.scrollAreaAddDevices);

    f.scrollArea = new QScrollArea(this);
    f.scrollArea->setObjectName(QStringLiteral("scrollArea"));
    f.scrollArea->setFrameShape(QFrame::NoFrame);
    f.scrollArea->setFrameShadow(QFrame::Plain);
    f.scrollArea->setWidgetResizable(true);
    f.scrollAreaWidgetContents = new QWidget();
    f.scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    f.verticalLayout_2 = new QVBoxLayout(f.scrollAreaWidgetContents);
    f.verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // Columns stack in the order of these calls. That fixes the order of the sections on the page,
    // whichever setUp method runs first: a firmware row added early still stands below the
    // property rows.
    auto addColumn = [&](const char *name) {
        auto *layout = new QVBoxLayout();
        layout->setObjectName(QString::fromLatin1(name));
        f.verticalLayout_2->addLayout(layout);
        return layout;
    };
    f.verticalLayoutMain = addColumn("verticalLayoutMain");
    f.verticalLayoutProperties = addColumn("verticalLayoutProperties");
    f.verticalLayoutStartupColors = addColumn("verticalLayoutStartupColors");
    f.verticalLayoutFirmware = addColumn("verticalLayoutFirmware");
    // Shares the spare height with the last spacer below, so the network row floats midway in the
    // space left under the firmware column. The horizontal pair around verticalLayoutNIC centres
    // it sideways in the same way.
    f.verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    f.layoutNICContainer = new QHBoxLayout();
    f.layoutNICContainer->setObjectName(QStringLiteral("layoutNICContainer"));
    f.layoutNICContainer->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.verticalLayoutNIC = new QVBoxLayout();
    f.verticalLayoutNIC->setObjectName(QStringLiteral("verticalLayoutNIC"));
    f.layoutNICContainer->addLayout(f.verticalLayoutNIC);
    f.layoutNICContainer->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.verticalLayout_2->addLayout(f.layoutNICContainer);
    f.verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The contents widget already has its layout at this point, as QScrollArea requires: a layout
    // added after setWidget would leave the contents invisible.
    f.scrollArea->setWidget(f.scrollAreaWidgetContents);
    f.verticalLayout->addWidget(f.scrollArea);
}

// Joins the supply, light, start-up channel and fixed names into one list without duplicates,
// keeps it in m_readPropertyNames and hands it to the read interface. The first occurrence fixes
// the place: "Pixel Resolution" stands in both row lists and keeps its position from the supply
// list.
void SettingsPage::setSettingsPageReadProperties()
{
    QList<QString> names;
    QSet<QString> seen;
    // The set answers the duplicate check quickly, while the list keeps the order, which a QSet
    // would lose.
    auto add = [&](const QString &name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    };
    // USB names are left out because an earlier supply page may have appended them. With the
    // check, this loop gives the same names whether or not such a page was built before.
    for (const QString &name : qAsConst(DATA_SUPPLY_PROPERTY_NAMES)) {
        if (!USB_PROPERTY_NAMES.contains(name))
            add(name);
    }
    for (const QString &name : LIGHT_PROPERTY_NAMES)
        add(name);
    // Must be spelt as in setUpColors, whose editors carry these texts as their property names.
    for (int n = 1; n <= 5; ++n)
        add(QStringLiteral("Startup Channel %1").arg(n));
    for (const QString &name : {PROPERTY_BOOTLOADER_VERSION, PROPERTY_FIRMWARE_VERSION, PROPERTY_DEVICE_INFO,
                                PROPERTY_MODEL_ID, PROPERTY_PRODUCT_CATEGORY, PROPERTY_PHYSICAL_PIXEL_COUNT,
                                QStringLiteral("Fixture Node Count"), PROPERTY_STARTUP_COLORS,
                                // the keypad network mode row's address
                                PROPERTY_UNICAST_IP_ADDRESS})
        add(name);
    m_readPropertyNames = names;
    VexaReadInterface::getInstance()->setPropertyList(1, names);
}

// Connects both directions: edits and resets of one editor go to the page's slots, while the
// page's resetProperty and applyProperty signals reach every wired editor at once. Call it once
// per editor, since a second call would double the connections and run each slot twice. An editor
// that skips this call takes no part in the page's reset and apply.
void SettingsPage::wireEditor(PropertyWidget *editor)
{
    connect(editor, &PropertyWidget::valueModified, this, &SettingsPage::onPropertyModified);
    connect(editor, &PropertyWidget::valueReset, this, &SettingsPage::onPropertyReset);
    connect(this, &SettingsPage::resetProperty, editor, &PropertyWidget::onReset);
    connect(this, &SettingsPage::applyProperty, editor, &PropertyWidget::onApply);
}

// The two header rows go into the main column and so stand above the catalogue rows. They are kept
// in members of their own, so code that walks m_lightPropertyEditors does not meet them.
void SettingsPage::setUpLightPage()
{
    m_lightSerialText = new PropertyText(this);
    m_lightSerialText->setLabel(QStringLiteral("Serial"));
    m_lightSerialText->setToolTip(QStringLiteral("Serial"));
    m_lightSerialText->setValue(QString());
    m_ui->verticalLayoutMain->addWidget(m_lightSerialText);

    m_dmxAddressEditor = new PropertySpinBox(this);
    m_dmxAddressEditor->setLabel(PROPERTY_DMX_ADDRESS);
    // A DMX universe has 512 slots counted from 1, so 0 is not offered. The last argument is the
    // per cent switch.
    m_dmxAddressEditor->setRange(1, 512, false);
    m_dmxAddressEditor->setValue(1);
    m_dmxAddressEditor->setToolTip(PROPERTY_DMX_ADDRESS);
    // Wired only after the starting value is set, so that the 1 above cannot arrive at
    // onPropertyModified as if the user had typed it.
    wireEditor(m_dmxAddressEditor);
    m_ui->verticalLayoutMain->addWidget(m_dmxAddressEditor);

    setUpLightProperties();
}

// Builds the header, then the supply rows, then the USB rows. The last two share the properties
// column, so the order of the calls is the order on screen. Header editors are filed under the
// KEY_ constants in a map of their own, not under display names.
void SettingsPage::setUpDataSupplyPage()
{
    auto *serial = new PropertyText();
    serial->setLabel(QStringLiteral("Serial"));
    serial->setValue(QString());
    m_ui->verticalLayoutMain->addWidget(serial);
    m_dataSupplyHeaderEditors.insert(KEY_SERIAL, serial);

    // The QString argument selects the line-edit factory. NAME has a LineEdit row in the table, so
    // the factory attaches the NAME_REGEX validator; the IP address below gets its address
    // validator by the same route.
    if (PropertyWidget *name = addProperty(NAME, QString())) {
        m_ui->verticalLayoutMain->addWidget(name);
        m_dataSupplyHeaderEditors.insert(KEY_NAME, name);
    }
    if (PropertyWidget *address = addProperty(PROPERTY_IP_ADDRESS, QString())) {
        address->setToolTip(m_propertyMapper->getPropertyDescription(PROPERTY_IP_ADDRESS));
        m_ui->verticalLayoutMain->addWidget(address);
        m_dataSupplyHeaderEditors.insert(KEY_IP, address);
    }

    setUpDataSupplyProperties();
    setUpUSBProperties();
}

// Names count from 1 but the map keys count from 0: key 0 holds "Startup Channel 1" and key 4
// holds "Startup Channel 5". The editors are appended in the same order, so on a page where this
// runs once, list index and map key agree.
void SettingsPage::setUpColors()
{
    for (int n = 1; n <= 5; ++n) {
        const QString name = QStringLiteral("Startup Channel %1").arg(n);
        m_startupChannelNames.insert(quint8(n - 1), name);
        auto *editor = new PropertySpinBox();
        editor->setLabel(name);
        editor->setPropertyName(name);
        editor->setRange(0, 255, false);
        editor->setValue(0);
        wireEditor(editor);
        m_ui->verticalLayoutStartupColors->addWidget(editor);
        m_startupColorEditors << editor;
    }
}

// None of these rows passes through wireEditor, so the page's reset and apply go past them. The
// firmware button has its own slot, and the two text rows get only a label here, no value.
void SettingsPage::setUpFirmwareProperties()
{
    m_firmwareEditor = new PropertyFirmware(this);
    connect(m_firmwareEditor, &PropertyFirmware::signalButtonClicked, this,
            &SettingsPage::handleUpdateFirmwareButtonClicked);
    m_ui->verticalLayoutFirmware->addWidget(m_firmwareEditor);

    m_bootloaderVersionText = new PropertyText(this);
    m_bootloaderVersionText->setLabel(PROPERTY_BOOTLOADER_VERSION);
    m_ui->verticalLayoutFirmware->addWidget(m_bootloaderVersionText);

    m_macText = new PropertyText(this);
    m_macText->setLabel(QStringLiteral("MAC"));
    m_ui->verticalLayoutFirmware->addWidget(m_macText);
}

// The network-interface header. Its class carries the discover menu,
// the add-devices button and the map-file load and save; the page re-emits
// its requests.
void SettingsPage::setUpNetworkInterfaceHeader()
{
    m_networkInterfaceWidget = new NetworkInterfaceWidget(this);
    m_ui->verticalLayoutNIC->addWidget(m_networkInterfaceWidget);
    // An explicit hide on a child outlasts the showing of its parent: the header stays out of
    // sight until it is shown by a call of its own.
    m_networkInterfaceWidget->hide();
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalDiscoverHXU, this,
            &SettingsPage::signalDiscoverHXU);
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalDiscoverAndReadAll, this,
            &SettingsPage::signalDiscoverAndReadAll);
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalUpdateMapName, this,
            &SettingsPage::signalUpdateMapName);
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalClearModel, this,
            &SettingsPage::signalClearModel);
    // The four connections above pass a signal straight on to a signal of the page. This one and
    // the next end in page slots, because the page itself has to act on them.
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalAddDevice, this,
            &SettingsPage::handleShowAddDeviceWindow);
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalErrorNetwork, this,
            &SettingsPage::handleSignalErrorNetwork);
}

// The add-devices form, shown in place of the property area.
void SettingsPage::setUpAddDevicesForm()
{
    // The model is handed over at construction, so m_mapModel has to be set before this method
    // runs.
    m_addDevicesWindow = new AddDevicesWindow(m_mapModel, this);
    connect(m_addDevicesWindow, &AddDevicesWindow::signalEnableAddButton, this, &SettingsPage::signalEnableAddButton);
    // The enabled state of the add button travels outward and its click travels inward, both
    // through signals of the page, so the button and the form need no pointer to each other.
    connect(this, &SettingsPage::signalAddButtonClicked, m_addDevicesWindow, &AddDevicesWindow::handleAddButtonClicked);
    m_ui->verticalLayout_addDevices->addWidget(m_addDevicesWindow);
    m_addDevicesWindow->show();
}

// ---------------------------------------------------------------- factories

PropertyWidget *SettingsPage::addProperty(const QString &name, const QString &value)
{
    // The label and value go in before wireEditor is called, so the starting text does not count
    // as an edit.
    auto *editor = new PropertyLineEdit();
    editor->setLabel(name);
    editor->setValue(value);
    // The check hangs on the name alone, so a header row and a list row of the same name are
    // validated alike. PROPERTY_SUBNET_MASK, for example, gets the mask check whichever pass asks
    // for it; a name without a LineEdit row gets no validator here.
    if (const NamedRow *row = findNamedRow(name, RowPass::LineEdit)) {
        if (row->editor == RowEditor::AddressCheck)
            editor->addAddressValidator();
        else if (row->editor == RowEditor::MaskCheck)
            editor->addMaskValidator();
        else if (row->editor == RowEditor::NameCheck)
            editor->addValidator(NAME_REGEX);
    }
    wireEditor(editor);
    return editor;
}

// Sets bounds but no value, so the widget's own default stands until the page fills it in.
PropertyWidget *SettingsPage::addProperty(const QString &name, int min, int max, bool percent)
{
    auto *editor = new PropertySpinBox(this);
    editor->setLabel(name);
    editor->setRange(min, max, percent);
    wireEditor(editor);
    return editor;
}

// Shows the items in the order given; sorting is the caller's affair. The editor comes back
// already wired, so a caller that changes the items afterwards must block its signals if the
// change is not to count as an edit.
PropertyWidget *SettingsPage::addProperty(const QString &name, const QList<QString> &items)
{
    auto *editor = new PropertyComboBox();
    editor->setLabel(name);
    editor->setItemList(items);
    wireEditor(editor);
    return editor;
}

// The editor has no parent yet. It gets one when the caller adds it to a layout, so a caller that
// drops the result leaks it.
PropertyWidget *SettingsPage::addPropertyCheckBox(const QString &name)
{
    auto *editor = new PropertyCheckBox();
    editor->setLabel(name);
    wireEditor(editor);
    return editor;
}

PropertyWidget *SettingsPage::addDateTimeProperty(const QString &name)
{
    auto *editor = new PropertyDateTime();
    editor->setLabel(name);
    wireEditor(editor);
    return editor;
}

// Sets the property name and no label, unlike the neighbouring factories.
PropertyWidget *SettingsPage::addFixtureTypeProperty(const QString &name)
{
    auto *editor = new PropertyFixtureType();
    editor->setPropertyName(name);
    wireEditor(editor);
    return editor;
}

PropertyWidget *SettingsPage::addNetworkModeProperty(const QString &name)
{
    auto *editor = new PropertyNetworkMode();
    editor->setLabel(name);
    wireEditor(editor);
    return editor;
}

// The name is not used for the widget itself; the caller still files the editor under it.
PropertyWidget *SettingsPage::addKeystraButtonsProperty(const QString &name)
{
    Q_UNUSED(name)
    auto *editor = new PropertyKeystraButtons();
    wireEditor(editor);
    // The sender is an application-wide object, so a mode change made elsewhere also reaches this
    // editor. Qt drops the connection when the editor is destroyed, and no disconnect is needed.
    connect(SystemConfiguration::Instance(), &SystemConfiguration::buttonModeChanged, editor,
            &PropertyKeystraButtons::handleButtonModeChanged);
    connect(editor, &PropertyKeystraButtons::signalKeystraButtonWarning, this,
            &SettingsPage::handleKeystraButtonWarning);
    return editor;
}

// Bypasses wireEditor: a button holds no value to reset or apply, and its click leaves the page as
// signalSettingsButtonTriggered. The ids come from the table: 0 opens a configuration, 1 saves
// one, 2 restores the defaults.
PropertyWidget *SettingsPage::addButtonProperty(int id, const QString &label, const QString &buttonLabel)
{
    auto *editor = new PropertyButton();
    editor->setButtonID(id);
    editor->setLabel(label);
    editor->setButtonLabel(buttonLabel);
    connect(editor, &PropertyButton::signalButtonClicked, this, &SettingsPage::signalSettingsButtonTriggered);
    return editor;
}

// The editor of a row of the named-row table (the validator rows are the
// line-edit factory's own).
PropertyWidget *SettingsPage::addNamedRow(const NamedRow &row, const QString &name)
{
    // There is no default case, so a compiler that checks enum switches can point out an
    // enumerator added without a case.
    switch (row.editor) {
    case RowEditor::VexaUniverse:
        // The row is labelled VEXA_UNIVERSE_NAME, while the caller files the editor under
        // VEXA_UNIVERSE_KEY, the name it was looked up by.
        return addProperty(VEXA_UNIVERSE_NAME, 0, 65535, false);
    case RowEditor::ConfigButton:
        return addButtonProperty(row.buttonId, name, QString::fromLatin1(row.buttonLabel));
    case RowEditor::KeystraButtons:
        return addKeystraButtonsProperty(name);
    case RowEditor::FixtureType:
        return addFixtureTypeProperty(name);
    case RowEditor::NetworkMode:
        return addNetworkModeProperty(name);
    case RowEditor::DateTime:
        return addDateTimeProperty(name);
    case RowEditor::DifferLine:
        return addProperty(name, DIFFER);
    case RowEditor::TimeZones:
        return addProperty(name, TIME_ZONE_NAMES);
    case RowEditor::ActiveShows:
        return addProperty(name, ACTIVE_SHOW_NAMES);
    // Validator rows build nothing and end in nullptr. The SupplyRange and SupplyList branches use
    // the result unchecked, so a table row for those passes must name one of the editors built
    // above.
    case RowEditor::AddressCheck:
    case RowEditor::MaskCheck:
    case RowEditor::NameCheck:
        break;
    }
    return nullptr;
}

// The bounds come from a hash without a dependable order, so the smaller one is taken as the
// minimum: "255" and "0" give 0 to 255 either way round. Missing bounds are filled with 0, so a
// lone "100" gives 0 to 100 and no values give 0 to 0. Text that is not an unsigned decimal number
// counts as 0. A bound of 4294967295 comes out as 2147483647.
void SettingsPage::rangeBounds(const QString &name, int *min, int *max) const
{
    const QHash<QString, QString> values = m_propertyMapper->getPropertyValues(name);
    QList<quint32> bounds;
    for (const QString &text : values) {
        bool ok = false;
        const quint32 number = text.toUInt(&ok, 10);
        bounds << (ok ? number : 0u);
    }
    while (bounds.size() < 2)
        bounds << 0u;
    const quint32 low = qMin(bounds.at(0), bounds.at(1));
    const quint32 high = qMax(bounds.at(0), bounds.at(1));
    // The spin box counts in int: larger bounds are held at its top.
    *min = int(qMin<quint32>(low, quint32(std::numeric_limits<int>::max())));
    *max = int(qMin<quint32>(high, quint32(std::numeric_limits<int>::max())));
}

// The items are the keys of the value hash. Unsorted, they come in QHash order, which must not be
// relied on. Sorted, they follow QString's plain comparison, where capitals precede small letters
// and "10" precedes "2".
QList<QString> SettingsPage::listItems(const QString &name, bool sorted) const
{
    QList<QString> items = m_propertyMapper->getPropertyValues(name).keys();
    if (sorted)
        std::sort(items.begin(), items.end());
    return items;
}

// No light row is chosen by name: the catalogue's value kind decides.
void SettingsPage::setUpLightProperties()
{
    for (const QString &name : LIGHT_PROPERTY_NAMES) {
        // A name the catalogue does not hold gets no row and no map entry, so a lookup in
        // m_lightPropertyEditors must allow for its absence.
        if (!m_propertyMapper->isPropertySupported(name)) {
            qCDebug(lcSettingsPage).noquote() << name << "Property not supported";
            continue;
        }
        const QString description = m_propertyMapper->getPropertyDescription(name);
        const QString kind = m_propertyMapper->getPropertyValueType(name);
        PropertyWidget *editor = nullptr;
        if (kind == QLatin1String("Range")) {
            int min = 0;
            int max = 0;
            rangeBounds(name, &min, &max);
            editor = addProperty(name, min, max, false);
        } else if (kind == QLatin1String("List")) {
            editor = addProperty(name, listItems(name, false));
            // The factory has already wired the editor, so adding DIFFER could otherwise be
            // reported as a change by the user. The blocker lifts at the end of this branch.
            const QSignalBlocker blocker(editor);
            editor->addInvalidSelection(DIFFER);
        } else {
            // Every other kind ends here, "Flag" and "None" included, which the supply pass treats
            // separately.
            editor = addProperty(name, DIFFER);
        }
        editor->setToolTip(description);
        editor->setReadOnly(m_propertyMapper->isPropertyReadOnly(name));
        m_ui->verticalLayoutProperties->addWidget(editor);
        m_lightPropertyEditors.insert(name, editor);
    }
}

// Each name goes one of three ways: USB names are skipped, uncatalogued names need a named row,
// and the rest follow their value kind. If the catalogue lacks "Open Configuration File", the row
// becomes button 0, "Select..."; if it held that name, the kind would decide instead.
void SettingsPage::setUpDataSupplyProperties()
{
    // The list is not const, and qAsConst keeps the range loop from detaching it into a copy.
    for (const QString &name : qAsConst(DATA_SUPPLY_PROPERTY_NAMES)) {
        if (USB_PROPERTY_NAMES.contains(name))
            continue; // appended by an earlier page; built by setUpUSBProperties
        PropertyWidget *editor = nullptr;
        if (!m_propertyMapper->isPropertySupported(name)) {
            // Only the named rows stand without the catalogue: no tool tip,
            // the editor's own read-only state.
            if (const NamedRow *row = findNamedRow(name, RowPass::SupplyUncatalogued))
                editor = addNamedRow(*row, name);
            if (!editor) {
                qCDebug(lcSettingsPage).noquote() << name << "Property not supported";
                continue;
            }
            m_ui->verticalLayoutProperties->addWidget(editor);
            m_dataSupplyPropertyEditors.insert(name, editor);
            continue;
        }
        const QString description = m_propertyMapper->getPropertyDescription(name);
        const QString kind = m_propertyMapper->getPropertyValueType(name);
        if (kind == QLatin1String("Range")) {
            // A named row takes precedence over the catalogue's bounds, which are then not read at
            // all.
            if (const NamedRow *row = findNamedRow(name, RowPass::SupplyRange)) {
                editor = addNamedRow(*row, name);
            } else {
                int min = 0;
                int max = 0;
                rangeBounds(name, &min, &max);
                // Per cent by a part of the name, not by a display name.
                editor = addProperty(name, min, max, name.contains(QLatin1String("SCALE_FACTOR_PORT_")));
            }
        } else if (kind == QLatin1String("List")) {
            if (const NamedRow *row = findNamedRow(name, RowPass::SupplyList)) {
                editor = addNamedRow(*row, name);
            } else {
                editor = addProperty(name, listItems(name, true));
                const QSignalBlocker blocker(editor);
                editor->addInvalidSelection(DIFFER);
            }
        } else if (kind == QLatin1String("Flag")) {
            editor = addPropertyCheckBox(name);
        } else if (kind == QLatin1String("None")) {
            // Starts empty, whereas a kind not known here starts with the DIFFER text.
            editor = addProperty(name, QString());
        } else {
            editor = addProperty(name, DIFFER);
        }
        editor->setReadOnly(m_propertyMapper->isPropertyReadOnly(name));
        editor->setToolTip(description);
        m_ui->verticalLayoutProperties->addWidget(editor);
        m_dataSupplyPropertyEditors.insert(name, editor);
    }
}

// Works in two steps: it first registers the USB names in the shared supply list, then builds a
// row for each of them. The catalogue is not asked, so these rows get no tool tip.
void SettingsPage::setUpUSBProperties()
{
    for (const QString &name : USB_PROPERTY_NAMES) {
        // The check keeps the static list from growing each time another page is built.
        if (!DATA_SUPPLY_PROPERTY_NAMES.contains(name))
            DATA_SUPPLY_PROPERTY_NAMES << name;
    }
    for (const QString &name : USB_PROPERTY_NAMES) {
        PropertyWidget *editor = nullptr;
        if (const NamedRow *row = findNamedRow(name, RowPass::Usb))
            editor = addNamedRow(*row, name);
        if (editor) {
            // Nothing in the catalogue sets the state of these rows, so it is set here outright.
            editor->setReadOnly(false);
        } else {
            // USB names without a table entry become plain text rows. They are not wired, so the
            // page's reset and apply do not reach them.
            auto *text = new PropertyText();
            text->setLabel(name);
            editor = text;
        }
        m_ui->verticalLayoutProperties->addWidget(editor);
        // Shares the map with the supply rows without a clash, because the supply pass skips every
        // USB name.
        m_dataSupplyPropertyEditors.insert(name, editor);
    }
}
