#include "SettingsPage.h"

#include "DialogSeam.h"
#include "MapModel.h"
#include "NotificationBanner.h"
#include "PropertyButton.h"
#include "PropertyCheckBox.h"
#include "PropertyComboBox.h"
#include "PropertyDateTime.h"
#include "PropertyFixtureType.h"
#include "PropertyKeystraButtons.h"
#include "PropertyLineEdit.h"
#include "PropertyNetworkMode.h"
#include "PropertySpinBox.h"
#include "PropertyText.h"
#include "PropertyWidget.h"
#include "SystemConfiguration.h"
#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/TimeScale.h"
#include "dictionary/UtilitiesConstants.h"
#include "dictionary/ZQUtilities.h"
#include "network/NetworkManager.h"

#include "PropertyFirmware.h"
#include "NetworkInterfaceWidget.h"
#include "AddDevicesWindow.h"
#include "FirmwareUpdateDialog.h"
#include "FirmwareUpdateLauncher.h"
#include "UserSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSettingsPage, "app.settings")

namespace {

const QString DIFFER = QStringLiteral("--");
const QString NAME = QStringLiteral("Name");
const QString IP_ADDRESS = QStringLiteral("IP Address");
const QString VEXA_UNIVERSE_NAME = QStringLiteral("Vexa Universe");
const QString VEXA_UNIVERSE_KEY = QStringLiteral("VEXA_UNIVERSE");
const QString DEFAULT_GATEWAY = QStringLiteral("Default Gateway");
const QString DMX_ADDRESS = QStringLiteral("DMX Address");
const QString PIXEL_CELL_COUNT = QStringLiteral("Pixel Cell Count");
const QString STARTUP_CHANNEL = QStringLiteral("Startup Channel");
const QString STARTUP_COLORS = QStringLiteral("Startup Colors");
const QString PORT = QStringLiteral("Port");
const QString UNICAST_IP_ADDRESS = QStringLiteral("Unicast IP Address");
const QString LED_CHEMISTRY = QStringLiteral("LED Chemistry");
const QString KEY_SERIAL = QStringLiteral("SERIAL");
const QString KEY_NAME = QStringLiteral("CONTROLLER_NAME");
const QString KEY_IP = QStringLiteral("IP_ADDRESS");
const QList<QString> NETWORK_WRITE_EXCLUSIONS = {QStringLiteral("Buttons Enabled")};
const QList<QString> KEYPAD_ROWS = {QStringLiteral("Buttons Enabled"), QStringLiteral("Open Configuration File"),
                                    QStringLiteral("Save Configuration File"),
                                    QStringLiteral("Factory Default Settings")};
const QString INCOMPLETE_SCAN = QStringLiteral("Scan for properties on this device is incomplete. Please wait until "
                                               "current scan is complete or try to read from device again");
const QString NETWORK_ERROR = QStringLiteral("ERROR: Cannot connect to the network.");
const QString INVALID_VALUE = QStringLiteral("ERROR: Invalid property value entered.  %1 cannot be set to %2.");
const QString BUTTON_WARNING = QStringLiteral("At least one available show button must be enabled.");
const QString NOT_READ = QStringLiteral("Properties have not yet been read for this <device/fixture>");
constexpr int INVALID_VALUE_MS = 15000;
constexpr int BUTTON_WARNING_MS = 10000;
constexpr int NAMES_PAUSE_MS = 1500;
constexpr int UNIVERSES_PAUSE_MS = 1500;
constexpr int ADDRESS_PAUSE_MS = 3000;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// First-stores, differ-gives-"--": folds one device's text into a shared one.
void fold(QHash<QString, QString> &common, const QString &name, const QString &value, bool first)
{
    if (first) {
        common.insert(name, value);
        return;
    }
    auto it = common.find(name);
    if (it == common.end())
        common.insert(name, DIFFER);
    else if (*it != DIFFER && *it != value)
        *it = DIFFER;
}

void foldText(QString &common, const QString &value, bool first)
{
    if (first)
        common = value;
    else if (common != DIFFER && common != value)
        common = DIFFER;
}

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

// "Default Gateway" in device form: the address's bytes reversed as one number.
QString gatewayToDevice(const QString &text)
{
    QHostAddress address;
    quint32 number = 0;
    if (address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol)
        number = qbswap(address.toIPv4Address());
    return QString::number(number);
}

QString gatewayToUser(const QString &text)
{
    bool ok = false;
    const quint32 number = text.toUInt(&ok, 10);
    return QHostAddress(qbswap(ok ? number : 0u)).toString();
}

// Each dotted part as a plain decimal number; the number of parts is kept.
QString normaliseAddress(const QString &text)
{
    QStringList parts;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        bool ok = false;
        const int number = part.toInt(&ok, 10);
        parts << QString::number(ok ? number : 0);
    }
    return parts.join(QLatin1Char('.'));
}

bool fullMatch(const QRegularExpression &expression, const QString &text)
{
    return expression.match(text).hasMatch();
}

} // namespace

const QList<QString> SettingsPage::LIGHT_PROPERTY_NAMES = {
    "Dimming Curve", "Resolution", "Tintlock", "Color Control Mode", "EasyLock Mode", "DMX Personality",
    "yW/xW Input Mode", "yW Input Mode", "Tintlock CRI Targeting", "White Point Optimization", "LED Speed",
    "Autotrace", "LED Chemistry", "Pixel Resolution", "Pixel Cell Count", "Pixel Order", "Scale Factor",
    "Display Invert", "Pan Invert", "Tilt Invert", "Pan Tilt Swap", "Device SKU", "Half / Full Mode",
    "Saturation Optimization", "Channel 1 Scale Factor", "Channel 2 Scale Factor", "Channel 3 Scale Factor",
    "Channel 4 Scale Factor", "Channel 5 Scale Factor", "Scale Channel 1", "Scale Channel 2", "Scale Channel 3",
    "Scale Channel 4", "Scale Channel 5"};

QList<QString> SettingsPage::DATA_SUPPLY_PROPERTY_NAMES = {
    "Subnet Mask", "Default Gateway", "DMX Address", "Base Light Number", "VEXA_UNIVERSE", "DMX Mode", "DMX Input",
    "Power Mode", "Power Time", "HXU Power Mode", "HXU Extended Power State", "Powerup Blinkscan", "Number of Ports",
    "Fixture Length", "Protocol Version", "Global Scale Factor", "Scale Factor Port 1", "Scale Factor Port 2",
    "Pixel Resolution", "Resolution", "LED Chemistry", "Connected LED Chemistry", "Dimming Curve",
    "Color Control Mode", "EasyLock Mode", "Rotation", "Current Node Count", "Factory Node Count",
    "Node Count on Port 1", "Node Count on Port 2", "Port 1 Channels per Node", "Port 2 Channels per Node",
    "Port 1 Universe", "Port 2 Universe", "Port 3 Universe", "Port 4 Universe", "Port 5 Universe", "Port 6 Universe",
    "Port 7 Universe", "Port 8 Universe", "Port 9 Universe", "Port 10 Universe", "Port 11 Universe",
    "Port 12 Universe", "Port 13 Universe", "Port 14 Universe", "Port 15 Universe", "Port 16 Universe",
    "Vexa Output Lights per Port", "Network Mode", "Start Up Show", "Keystra Tintlock Profile", "Panel Mode",
    "Buttons Enabled", "Sound on Keypress", "Proximity Sensor", "Night Mode", "Panel Lockout",
    "Open Configuration File", "Save Configuration File", "Factory Default Settings", "Fan Speed",
    "Channel 1 Scale Factor", "Channel 2 Scale Factor", "Channel 3 Scale Factor", "Channel 4 Scale Factor",
    "Scale Channel 1", "Scale Channel 2", "Scale Channel 3", "Scale Channel 4", "Scale Channel 5",
    "Vexa Input Routing", "DMX Input Routing", "sACN Input Routing", "sACN Universe", "Internal Show Routing",
    "0-10v Mode", "Fixed Color Mode", "Device SKU", "Contractor Test Mode"};

const QList<QString> SettingsPage::USB_PROPERTY_NAMES = {
    "Date and Time", "Latitude", "Longitude", "Time Zone", "Product Name", "Production Date", "Active Show",
    "Memory", " Firmware Version", "Driver Version"};

const QList<QString> SettingsPage::TIME_ZONE_NAMES = timeZoneNames();

const QList<QString> SettingsPage::ACTIVE_SHOW_NAMES = {"Fixed Color", "Fixed White", "Black Color", "Random Color",
                                                        "Color Wash", "Rainbow Wash", "Chasing", "Custom Show"};

struct SettingsPage::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayoutNotificationBanner = nullptr;
    QScrollArea *scrollAreaAddDevices = nullptr;
    QWidget *addDevicesWindowScrollArea = nullptr;
    QVBoxLayout *verticalLayoutAddDeviceMain = nullptr;
    QVBoxLayout *verticalLayout_addDevices = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QVBoxLayout *verticalLayoutMain = nullptr;
    QVBoxLayout *verticalLayoutProperties = nullptr;
    QVBoxLayout *verticalLayoutStartupColors = nullptr;
    QVBoxLayout *verticalLayoutFirmware = nullptr;
    QHBoxLayout *layoutNICContainer = nullptr;
    QVBoxLayout *verticalLayoutNIC = nullptr;
};

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Form>())
{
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

void SettingsPage::buildForm()
{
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
    f.horizontalLayoutNotificationBanner->setContentsMargins(-1, 0, -1, -1);
    f.verticalLayout->addLayout(f.horizontalLayoutNotificationBanner);

    f.scrollAreaAddDevices = new QScrollArea(this);
    f.scrollAreaAddDevices->setObjectName(QStringLiteral("scrollAreaAddDevices"));
    f.scrollAreaAddDevices->setFocusPolicy(Qt::NoFocus);
    f.scrollAreaAddDevices->setAutoFillBackground(true);
    f.scrollAreaAddDevices->setFrameShape(QFrame::NoFrame);
    f.scrollAreaAddDevices->setFrameShadow(QFrame::Plain);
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
    f.scrollArea->setWidget(f.scrollAreaWidgetContents);
    f.verticalLayout->addWidget(f.scrollArea);
}

void SettingsPage::setSettingsPageReadProperties()
{
    QList<QString> names;
    QSet<QString> seen;
    auto add = [&](const QString &name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    };
    for (const QString &name : qAsConst(DATA_SUPPLY_PROPERTY_NAMES)) {
        if (!USB_PROPERTY_NAMES.contains(name))
            add(name);
    }
    for (const QString &name : LIGHT_PROPERTY_NAMES)
        add(name);
    for (int n = 1; n <= 5; ++n)
        add(QStringLiteral("Startup Channel %1").arg(n));
    for (const char *name : {"Bootloader Version", "Firmware Version", "Device Info", "Model ID", "Product Category",
                             "Physical Pixel Count", "Fixture Node Count", "Startup Colors"})
        add(QString::fromLatin1(name));
    m_readPropertyNames = names;
    VexaReadInterface::getInstance()->setPropertyList(1, names);
}

void SettingsPage::wireEditor(PropertyWidget *editor)
{
    connect(editor, &PropertyWidget::valueModified, this, &SettingsPage::onPropertyModified);
    connect(editor, &PropertyWidget::valueReset, this, &SettingsPage::onPropertyReset);
    connect(this, &SettingsPage::resetProperty, editor, &PropertyWidget::onReset);
    connect(this, &SettingsPage::applyProperty, editor, &PropertyWidget::onApply);
}

void SettingsPage::setUpLightPage()
{
    m_lightSerialText = new PropertyText(this);
    m_lightSerialText->setLabel(QStringLiteral("Serial"));
    m_lightSerialText->setToolTip(QStringLiteral("Serial"));
    m_lightSerialText->setValue(QString());
    m_ui->verticalLayoutMain->addWidget(m_lightSerialText);

    m_dmxAddressEditor = new PropertySpinBox(this);
    m_dmxAddressEditor->setLabel(DMX_ADDRESS);
    m_dmxAddressEditor->setRange(1, 512, false);
    m_dmxAddressEditor->setValue(1);
    m_dmxAddressEditor->setToolTip(DMX_ADDRESS);
    wireEditor(m_dmxAddressEditor);
    m_ui->verticalLayoutMain->addWidget(m_dmxAddressEditor);

    setUpLightProperties();
}

void SettingsPage::setUpDataSupplyPage()
{
    auto *serial = new PropertyText();
    serial->setLabel(QStringLiteral("Serial"));
    serial->setValue(QString());
    m_ui->verticalLayoutMain->addWidget(serial);
    m_dataSupplyHeaderEditors.insert(KEY_SERIAL, serial);

    if (PropertyWidget *name = addProperty(NAME, QString())) {
        m_ui->verticalLayoutMain->addWidget(name);
        m_dataSupplyHeaderEditors.insert(KEY_NAME, name);
    }
    if (PropertyWidget *address = addProperty(IP_ADDRESS, QString())) {
        address->setToolTip(m_propertyMapper->getPropertyDescription(IP_ADDRESS));
        m_ui->verticalLayoutMain->addWidget(address);
        m_dataSupplyHeaderEditors.insert(KEY_IP, address);
    }

    setUpDataSupplyProperties();
    setUpUSBProperties();
}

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

void SettingsPage::setUpFirmwareProperties()
{
    m_firmwareEditor = new PropertyFirmware(this);
    connect(m_firmwareEditor, &PropertyFirmware::signalButtonClicked, this,
            &SettingsPage::handleUpdateFirmwareButtonClicked);
    m_ui->verticalLayoutFirmware->addWidget(m_firmwareEditor);

    m_bootloaderVersionText = new PropertyText(this);
    m_bootloaderVersionText->setLabel(QStringLiteral("Bootloader Version"));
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
    m_networkInterfaceWidget->hide();
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalDiscoverHXU, this,
            &SettingsPage::signalDiscoverHXU);
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalDiscoverAndReadAll, this,
            &SettingsPage::signalDiscoverAndReadAll);
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalUpdateMapName, this,
            &SettingsPage::signalUpdateMapName);
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalClearModel, this,
            &SettingsPage::signalClearModel);
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalAddDevice, this,
            &SettingsPage::handleShowAddDeviceWindow);
    connect(m_networkInterfaceWidget, &NetworkInterfaceWidget::signalErrorNetwork, this,
            &SettingsPage::handleSignalErrorNetwork);
}

// The add-devices form, shown in place of the property area.
void SettingsPage::setUpAddDevicesForm()
{
    m_addDevicesWindow = new AddDevicesWindow(m_mapModel, this);
    connect(m_addDevicesWindow, &AddDevicesWindow::signalEnableAddButton, this, &SettingsPage::signalEnableAddButton);
    connect(this, &SettingsPage::signalAddButtonClicked, m_addDevicesWindow, &AddDevicesWindow::handleAddButtonClicked);
    m_ui->verticalLayout_addDevices->addWidget(m_addDevicesWindow);
    m_addDevicesWindow->show();
}

// ---------------------------------------------------------------- factories

PropertyWidget *SettingsPage::addProperty(const QString &name, const QString &value)
{
    auto *editor = new PropertyLineEdit();
    editor->setLabel(name);
    editor->setValue(value);
    if (name == IP_ADDRESS || name == DEFAULT_GATEWAY)
        editor->addValidator(IP_ADDRESS_REGEX);
    else if (name == NAME)
        editor->addValidator(NAME_REGEX);
    wireEditor(editor);
    return editor;
}

PropertyWidget *SettingsPage::addProperty(const QString &name, int min, int max, bool percent)
{
    auto *editor = new PropertySpinBox(this);
    editor->setLabel(name);
    editor->setRange(min, max, percent);
    wireEditor(editor);
    return editor;
}

PropertyWidget *SettingsPage::addProperty(const QString &name, const QList<QString> &items)
{
    auto *editor = new PropertyComboBox();
    editor->setLabel(name);
    editor->setItemList(items);
    wireEditor(editor);
    return editor;
}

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

PropertyWidget *SettingsPage::addKeystraButtonsProperty(const QString &name)
{
    Q_UNUSED(name)
    auto *editor = new PropertyKeystraButtons();
    wireEditor(editor);
    connect(SystemConfiguration::Instance(), &SystemConfiguration::buttonModeChanged, editor,
            &PropertyKeystraButtons::handleButtonModeChanged);
    connect(editor, &PropertyKeystraButtons::signalKeystraButtonWarning, this,
            &SettingsPage::handleKeystraButtonWarning);
    return editor;
}

PropertyWidget *SettingsPage::addButtonProperty(int id, const QString &label, const QString &buttonLabel)
{
    auto *editor = new PropertyButton();
    editor->setButtonID(id);
    editor->setLabel(label);
    editor->setButtonLabel(buttonLabel);
    connect(editor, &PropertyButton::signalButtonClicked, this, &SettingsPage::signalSettingsButtonTriggered);
    return editor;
}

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

QList<QString> SettingsPage::listItems(const QString &name, bool sorted) const
{
    QList<QString> items = m_propertyMapper->getPropertyValues(name).keys();
    if (sorted)
        std::sort(items.begin(), items.end());
    return items;
}

void SettingsPage::setUpLightProperties()
{
    for (const QString &name : LIGHT_PROPERTY_NAMES) {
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
            const QSignalBlocker blocker(editor);
            editor->addInvalidSelection(DIFFER);
        } else {
            editor = addProperty(name, DIFFER);
        }
        editor->setToolTip(description);
        editor->setReadOnly(m_propertyMapper->isPropertyReadOnly(name));
        m_ui->verticalLayoutProperties->addWidget(editor);
        m_lightPropertyEditors.insert(name, editor);
    }
}

void SettingsPage::setUpDataSupplyProperties()
{
    for (const QString &name : qAsConst(DATA_SUPPLY_PROPERTY_NAMES)) {
        if (USB_PROPERTY_NAMES.contains(name))
            continue; // appended by an earlier page; built by setUpUSBProperties
        PropertyWidget *editor = nullptr;
        if (!m_propertyMapper->isPropertySupported(name)) {
            if (name == VEXA_UNIVERSE_KEY)
                editor = addProperty(VEXA_UNIVERSE_NAME, 0, 65535, false);
            else if (name == QLatin1String("Open Configuration File"))
                editor = addButtonProperty(0, name, QStringLiteral("Select..."));
            else if (name == QLatin1String("Save Configuration File"))
                editor = addButtonProperty(1, name, QStringLiteral("Save.."));
            else if (name == QLatin1String("Factory Default Settings"))
                editor = addButtonProperty(2, name, QStringLiteral("Restore"));
            else if (name == QLatin1String("Buttons Enabled"))
                editor = addKeystraButtonsProperty(name);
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
            if (name == QLatin1String("Keystra Tintlock Profile")) {
                editor = addFixtureTypeProperty(name);
            } else {
                int min = 0;
                int max = 0;
                rangeBounds(name, &min, &max);
                editor = addProperty(name, min, max, name.contains(QLatin1String("SCALE_FACTOR_PORT_")));
            }
        } else if (kind == QLatin1String("List")) {
            if (name == QLatin1String("Network Mode")) {
                editor = addNetworkModeProperty(name);
            } else {
                editor = addProperty(name, listItems(name, true));
                const QSignalBlocker blocker(editor);
                editor->addInvalidSelection(DIFFER);
            }
        } else if (kind == QLatin1String("Flag")) {
            editor = addPropertyCheckBox(name);
        } else if (kind == QLatin1String("None")) {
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

void SettingsPage::setUpUSBProperties()
{
    for (const QString &name : USB_PROPERTY_NAMES) {
        if (!DATA_SUPPLY_PROPERTY_NAMES.contains(name))
            DATA_SUPPLY_PROPERTY_NAMES << name;
    }
    for (const QString &name : USB_PROPERTY_NAMES) {
        PropertyWidget *editor = nullptr;
        if (name == QLatin1String("Date and Time"))
            editor = addDateTimeProperty(name);
        else if (name == QLatin1String("Latitude") || name == QLatin1String("Longitude"))
            editor = addProperty(name, DIFFER);
        else if (name == QLatin1String("Time Zone"))
            editor = addProperty(name, TIME_ZONE_NAMES);
        else if (name == QLatin1String("Active Show"))
            editor = addProperty(name, ACTIVE_SHOW_NAMES);
        if (editor) {
            editor->setReadOnly(false);
        } else {
            auto *text = new PropertyText();
            text->setLabel(name);
            editor = text;
        }
        m_ui->verticalLayoutProperties->addWidget(editor);
        m_dataSupplyPropertyEditors.insert(name, editor);
    }
}

// ---------------------------------------------------------------- frame

void SettingsPage::setMapModel(MapModel *model)
{
    if (!model)
        return;
    m_mapModel = model;
    m_addDevicesWindow->setMapModel(model);
    m_networkInterfaceWidget->setMapModel(model);
}

MapModel *SettingsPage::getMapModel() const
{
    return m_mapModel;
}

void SettingsPage::setActive(bool active)
{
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
    m_bootloaderVersionText->hide();
}

void SettingsPage::showLightProperties(bool show)
{
    for (const QString &name : LIGHT_PROPERTY_NAMES) {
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
        showLightPage(false);
        showDataSupplyPage(false);
        break;
    }
}

bool SettingsPage::pendingTablesEmpty() const
{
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
    QApplication::restoreOverrideCursor();
    setDisabled(false);
    m_notificationBanner->hide();
}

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

void SettingsPage::endDeviceWait()
{
    m_waitingForDevices = false;
    QApplication::restoreOverrideCursor();
    setDisabled(false);
    m_notificationBanner->hide();
}

void SettingsPage::handleSignalErrorNetwork(const QString &ip)
{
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
    return m_mapModel ? m_mapModel->getDataSupply(light->DataSupplyUID()) : nullptr;
}

void SettingsPage::handleSelectedDevicesChanged(const QList<quint64> &selectedLights,
                                                const QList<QPair<quint64, int>> &selectedDataSupplyPorts,
                                                const QList<QString> &selectedNetworks)
{
    m_networkInterfaceWidget->hide();
    setAddDeviceWindowVisible(false);
    if (!m_active)
        return;
    if (!showUnsavedChangesWindow())
        return;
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
        if (!light || !light->isPrimaryLight())
            continue;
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
        if (DataSupply *supply = m_mapModel->getDataSupply(row.first))
            m_selectedDataSupplies.insert(supply);
    }
}

void SettingsPage::setCurrentPage(int page)
{
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    for (int other = PAGE_NONE; other <= PAGE_LIGHT; ++other) {
        if (other != page)
            showPage(other, false);
    }
    showPage(page, true);
}

void SettingsPage::showFirmwareVersion(const QString &version)
{
    m_shownFirmwareVersion = version;
    m_firmwareEditor->setVersion(version);
}

namespace {
// Loads a value; a list row shows "--" for a value outside its list rather
// than keeping what the previous selection left in it.
void loadValue(PropertyWidget *editor, const QString &value)
{
    if (qobject_cast<PropertyComboBox *>(editor)) {
        if (auto *combo = editor->findChild<QComboBox *>()) {
            if (combo->findText(value, Qt::MatchFixedString) < 0) {
                const QSignalBlocker blocker(editor);
                editor->addInvalidSelection(DIFFER);
            }
        }
    }
    editor->setValue(value);
}
} // namespace

void SettingsPage::loadCurrentLightsSettings()
{
    // Reloading resets every row; no pending value outlives it.
    clearPendingTables();
    emit resetProperty();

    getLightProperties();
    getLightsData();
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

    if (m_commonDmxAddress == -1) {
        m_dmxAddressEditor->hide();
    } else {
        m_dmxAddressEditor->setEnabled(true);
        m_dmxAddressEditor->show();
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
    m_firmwareEditor->setVisible(!m_commonFirmwareVersion.isEmpty() && m_commonDeviceFamily != DIFFER);
}

void SettingsPage::getLightProperties()
{
    if (!m_active)
        return;
    m_commonPropertyNames.clear();
    m_commonDeviceName.clear();
    m_commonDeviceFamily.clear();
    m_commonPropertyNames = QSet<QString>(LIGHT_PROPERTY_NAMES.cbegin(), LIGHT_PROPERTY_NAMES.cend());
    QSet<QString> startupCandidates;
    for (const QString &name : qAsConst(m_startupChannelNames))
        startupCandidates.insert(name);

    // The notice is up while any selected light still lacks a completed read.
    bool incomplete = false;
    for (Light *light : qAsConst(m_selectedLights)) {
        DataSupply *supply = supplyOf(light);
        QList<QString> names = light->getPropertiesList();
        if (!light->isFixture())
            names.removeAll(LED_CHEMISTRY);
        const QSet<QString> held(names.cbegin(), names.cend());
        m_commonPropertyNames.intersect(held);
        startupCandidates.intersect(held);

        const QString name = light->name();
        if (m_commonDeviceName.isEmpty()) {
            m_commonDeviceName = name;
            m_commonDeviceFamily = name;
        } else if (name != m_commonDeviceName) {
            m_commonDeviceName = DIFFER;
            m_commonDeviceFamily = DIFFER;
        }

        const bool complete =
            light->hasPropertiesOfCategories(m_propertyCategories) || (supply && supply->isUsbType());
        if (!complete)
            incomplete = true;
    }
    if (incomplete) {
        setNotificationBanner(INCOMPLETE_SCAN, QString());
        m_notificationBanner->show();
    } else {
        m_notificationBanner->hide();
    }
    m_startupChannelCount = quint8(startupCandidates.size());
}

void SettingsPage::getLightsData()
{
    m_commonDmxAddress = 0;
    m_commonPropertyValues.clear();
    m_commonStartupValues.clear();
    m_commonFirmwareVersion.clear();

    if (m_lightPropertyEditors.contains(QStringLiteral("Color Control Mode")))
        setAvailableColorControlModes(QStringLiteral("Color Control Mode"));
    if (m_lightPropertyEditors.contains(QStringLiteral("EasyLock Mode")))
        setAvailableColorControlModes(QStringLiteral("EasyLock Mode"));

    bool first = true;
    for (Light *light : qAsConst(m_selectedLights)) {
        if (light->isFixture() && light->hasProperty(DMX_ADDRESS)) {
            if (m_commonDmxAddress != -1) {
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
            if (light->hasProperty(name))
                fold(m_commonStartupValues, name, light->getProperty(name), first);
            else if (!first && m_commonStartupValues.contains(name))
                m_commonStartupValues.insert(name, DIFFER);
        }

        if (m_commonDeviceName != DIFFER) {
            QString version = light->getProperty(QStringLiteral("Firmware Version"));
            if (version.isEmpty())
                version = light->getProperty(QStringLiteral("SFT Version"));
            foldText(m_commonFirmwareVersion, version, first);
        }
        first = false;
    }
}

void SettingsPage::setAvailableColorControlModes(const QString &name)
{
    const QHash<QString, QString> table = m_propertyMapper->getPropertyValues(name);
    QSet<QString> offered;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        offered.insert(it.key());
    DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    for (Light *light : qAsConst(m_selectedLights)) {
        const QString chemistry = m_propertyMapper->toTokenUserFormat(QStringLiteral("LED_CHEMISTRY"),
                                                                      QString::number(light->getLedChemistry()));
        const QList<quint64> modes = dictionary->getTintlockIOModes(
            light->serialNumber(), light->getProperty(QStringLiteral("Device Info")), chemistry);
        QSet<QString> names;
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
    offered.remove(QString());
    if (PropertyWidget *editor = m_lightPropertyEditors.value(name)) {
        QList<QString> items(offered.cbegin(), offered.cend());
        std::sort(items.begin(), items.end());
        editor->setItemList(items);
        const QSignalBlocker blocker(editor);
        editor->addInvalidSelection(DIFFER);
    }
}

void SettingsPage::displayStartupColors()
{
    for (int i = 0; i < m_startupColorEditors.size(); ++i) {
        PropertySpinBox *editor = m_startupColorEditors.at(i);
        if (i < m_startupChannelCount) {
            if (m_startupChannelNames.contains(quint8(i))) {
                const QString name = m_startupChannelNames.value(quint8(i));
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

    m_notificationBanner->hide();
    setCurrentPage(PAGE_DATA_SUPPLY);
    getDataSupplyProperties();
    getDataSupplysData();

    const bool single = m_selectedDataSupplies.size() == 1;
    DataSupply *only = single ? *m_selectedDataSupplies.cbegin() : nullptr;

    if (PropertyWidget *serial = m_dataSupplyHeaderEditors.value(KEY_SERIAL)) {
        serial->setValue(single ? only->getSerialNumberString() : QStringLiteral("Multiple"));
        serial->setPlaceholder(!single);
    }
    if (PropertyWidget *name = m_dataSupplyHeaderEditors.value(KEY_NAME)) {
        name->setValue(m_commonDataSupplyName);
        name->setEnabled(single);
    }
    if (PropertyWidget *address = m_dataSupplyHeaderEditors.value(KEY_IP)) {
        address->setValue(single ? only->getIPAddress() : DIFFER);
        address->setEnabled(single);
    }

    for (const QString &name : qAsConst(DATA_SUPPLY_PROPERTY_NAMES)) {
        PropertyWidget *editor = m_dataSupplyPropertyEditors.value(name);
        if (!editor)
            continue;
        if (m_commonPropertyNames.contains(name)) {
            editor->show();
            editor->setEnabled(name == VEXA_UNIVERSE_KEY ? m_selectedDataSupplies.size() < 2 : true);
            loadValue(editor, m_commonPropertyValues.value(name));
        } else {
            editor->hide();
        }
    }

    displayStartupColors();

    showFirmwareVersion(m_commonFirmwareVersion);
    m_firmwareEditor->setVisible(!m_commonFirmwareVersion.isEmpty() && m_commonDeviceFamily != DIFFER
                                 && !m_commonDeviceFamily.contains(QLatin1String("Keystra")));
    m_bootloaderVersionText->setValue(m_commonBootloaderVersion);
    m_bootloaderVersionText->setVisible(!m_commonBootloaderVersion.isEmpty() && m_commonDeviceFamily != DIFFER);
    m_macText->setValue(m_commonMacAddress);
    m_macText->setVisible(!m_commonMacAddress.isEmpty() && m_commonDeviceName != DIFFER);

    bool keypad = false;
    if (single) {
        if (only->isUsbType())
            loadUSBSettingsPage(only);
        keypad = DeviceDictionary::getInstance()->isKeystraUToneKeypad(only->getSerialNumber());
    }
    for (const QString &name : KEYPAD_ROWS) {
        if (PropertyWidget *editor = m_dataSupplyPropertyEditors.value(name)) {
            editor->setVisible(keypad);
            if (keypad)
                editor->setValue(QString());
        }
    }
}

void SettingsPage::getDataSupplyProperties()
{
    m_commonPropertyNames.clear();
    m_commonDeviceName.clear();
    m_commonDeviceFamily.clear();
    m_allDataSuppliesNodalic = true;
    m_commonPropertyNames = QSet<QString>(DATA_SUPPLY_PROPERTY_NAMES.cbegin(), DATA_SUPPLY_PROPERTY_NAMES.cend());
    for (DataSupply *supply : qAsConst(m_selectedDataSupplies)) {
        const QString name = supply->name();
        if (m_commonDeviceName.isEmpty())
            m_commonDeviceName = name;
        else if (name != m_commonDeviceName)
            m_commonDeviceName = DIFFER;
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
    m_startupChannelCount = 0;

    QSet<quint8> startupIndices;
    bool first = true;
    for (DataSupply *supply : qAsConst(m_selectedDataSupplies)) {
        foldText(m_commonDataSupplyName, supply->name(), first);
        for (const QString &name : qAsConst(m_commonPropertyNames)) {
            QString value;
            if (sameName(name, VEXA_UNIVERSE_KEY))
                value = QString::number(supply->getUniverseNumber());
            else if (name.contains(DEFAULT_GATEWAY))
                value = gatewayToUser(supply->getProperty(DEFAULT_GATEWAY));
            else
                value = supply->getProperty(name);
            fold(m_commonPropertyValues, name, value, first);
        }
        if (m_allDataSuppliesNodalic && m_commonDeviceName != DIFFER) {
            for (auto it = m_startupChannelNames.cbegin(); it != m_startupChannelNames.cend(); ++it) {
                if (supply->hasProperty(it.value())) {
                    const bool firstHolder = !m_commonStartupValues.contains(it.value());
                    if (firstHolder && !first)
                        m_commonStartupValues.insert(it.value(), DIFFER); // an earlier supply lacks it
                    else
                        fold(m_commonStartupValues, it.value(), supply->getProperty(it.value()), firstHolder);
                    startupIndices.insert(it.key());
                } else if (m_commonStartupValues.contains(it.value())) {
                    m_commonStartupValues.insert(it.value(), DIFFER);
                }
            }
        }
        if (m_commonDeviceFamily != DIFFER) {
            foldText(m_commonFirmwareVersion, supply->getVersionString(), first);
            foldText(m_commonBootloaderVersion, supply->getProperty(QStringLiteral("Bootloader Version")), first);
        }
        if (m_commonDeviceName != DIFFER)
            foldText(m_commonMacAddress, supply->getMacString(), first);
        first = false;
    }
    m_startupChannelCount = quint8(startupIndices.size());
}

void SettingsPage::loadUSBSettingsPage(DataSupply *supply)
{
    Q_UNUSED(supply)
    m_firmwareEditor->hide();
    m_bootloaderVersionText->hide();
    m_macText->hide();
    if (PropertyWidget *editor = m_dataSupplyHeaderEditors.value(KEY_NAME))
        editor->hide();
    if (PropertyWidget *editor = m_dataSupplyHeaderEditors.value(KEY_IP))
        editor->hide();
    if (PropertyWidget *editor = m_dataSupplyPropertyEditors.value(VEXA_UNIVERSE_KEY))
        editor->hide();
}

// ---------------------------------------------------------------- changes

void SettingsPage::onPropertyModified(const QString &property, const QString &value)
{
    const bool supplyName = sameName(property, NAME);
    const bool supplyAddress = sameName(property, IP_ADDRESS);
    const bool supplyUniverse = sameName(property, VEXA_UNIVERSE_NAME);
    // The differ marker is no value: it is never written.
    const bool marker = value == DIFFER;
    if (!supplyName && !supplyAddress && !supplyUniverse) {
        if (marker) {
            m_modifiedProperties.remove(property);
            m_enteredValues.remove(property);
        } else {
            QString held = value;
            if (sameName(property, DEFAULT_GATEWAY)) {
                m_enteredValues.insert(property, value);
                held = gatewayToDevice(value);
            }
            m_modifiedProperties.insert(property, held);
        }
    } else if (m_selectedDataSupplies.size() == 1) {
        const QString key = (*m_selectedDataSupplies.cbegin())->getIPAddress();
        if (supplyName) {
            if (marker)
                m_modifiedDataSupplyNames.clear();
            else
                m_modifiedDataSupplyNames.insert(key, value);
        } else if (supplyAddress) {
            if (marker) {
                m_modifiedDataSupplyIPAddresses.clear();
                m_enteredValues.remove(IP_ADDRESS);
            } else {
                m_enteredValues.insert(IP_ADDRESS, value);
                m_modifiedDataSupplyIPAddresses.insert(key, normaliseAddress(value));
            }
        } else {
            if (marker)
                m_modifiedDataSupplyUniverses.clear();
            else
                m_modifiedDataSupplyUniverses.insert(key, value);
        }
    }
    emit propertyModified();
}

void SettingsPage::onPropertyReset(const QString &propertyName)
{
    if (sameName(propertyName, NAME))
        m_modifiedDataSupplyNames.clear();
    if (sameName(propertyName, IP_ADDRESS)) {
        m_modifiedDataSupplyIPAddresses.clear();
        m_enteredValues.remove(IP_ADDRESS);
    }
    if (sameName(propertyName, VEXA_UNIVERSE_NAME))
        m_modifiedDataSupplyUniverses.clear();
    m_modifiedProperties.remove(propertyName);
    m_enteredValues.remove(propertyName);
    if (!hasModifications())
        emit signalAllPropertiesReset(m_selectedDataSupplies, m_selectedLights);
}

bool SettingsPage::hasModifications() const
{
    if (m_currentPage == PAGE_LIGHT) {
        if (m_dmxAddressEditor->isModified())
            return true;
        for (PropertyWidget *editor : m_lightPropertyEditors) {
            if (editor->isModified())
                return true;
        }
        for (PropertySpinBox *editor : m_startupColorEditors) {
            if (editor->isVisible() && editor->isModified())
                return true;
        }
        return false;
    }
    if (m_currentPage == PAGE_DATA_SUPPLY) {
        for (PropertyWidget *editor : m_dataSupplyHeaderEditors) {
            if (editor->isModified())
                return true;
        }
        for (PropertyWidget *editor : m_dataSupplyPropertyEditors) {
            if (editor->isModified())
                return true;
        }
    }
    return false;
}

void SettingsPage::UndoAll()
{
    clearPendingTables();
    emit resetProperty();
    emit signalAllPropertiesReset(m_selectedDataSupplies, m_selectedLights);
}

// Every pending value of a row that holds a validator must match it whole;
// the rows accept texts that may still become a match while being typed.
bool SettingsPage::checkPendingValues()
{
    QList<QPair<QString, QString>> refused;
    for (const QString &name : qAsConst(m_modifiedDataSupplyNames)) {
        if (!fullMatch(NAME_REGEX, name))
            refused << qMakePair(NAME, name);
    }
    for (auto it = m_modifiedProperties.cbegin(); it != m_modifiedProperties.cend(); ++it) {
        if (sameName(it.key(), DEFAULT_GATEWAY)) {
            const QString entered = m_enteredValues.value(it.key());
            if (!fullMatch(IP_ADDRESS_REGEX, entered))
                refused << qMakePair(it.key(), entered);
        } else if (it.key() == UNICAST_IP_ADDRESS) {
            if (!fullMatch(IP_ADDRESS_REGEX, it.value()))
                refused << qMakePair(it.key(), it.value());
        } else if (sameName(it.key(), NAME)) {
            if (!fullMatch(NAME_REGEX, it.value()))
                refused << qMakePair(it.key(), it.value());
        }
    }
    if (refused.isEmpty())
        return true;
    handleInvalidPropertyValue(refused.first().first, refused.first().second);
    return false;
}

bool SettingsPage::ApplyAll()
{
    if (!m_modifiedDataSupplyIPAddresses.isEmpty()) {
        const QString entered = m_enteredValues.value(IP_ADDRESS);
        const QString address = *m_modifiedDataSupplyIPAddresses.cbegin();
        const bool wellFormed = fullMatch(IP_ADDRESS_REGEX, entered) && fullMatch(IP_ADDRESS_REGEX, address);
        if (!wellFormed || ZQUtilities::isReservedIPAddress(address) || isIPAddressInUse(address)) {
            m_modifiedDataSupplyIPAddresses.clear();
            m_enteredValues.remove(IP_ADDRESS);
            if (PropertyWidget *editor = m_dataSupplyHeaderEditors.value(KEY_IP))
                editor->onReset();
            handleInvalidPropertyValue(IP_ADDRESS, wellFormed ? address : entered);
            if (!hasModifications())
                emit signalAllPropertiesReset(m_selectedDataSupplies, m_selectedLights);
            return false;
        }
    }
    if (!checkPendingValues())
        return false;

    processUpdatedProperties();

    // The pauses between the writes are the devices'; the window repaints
    // and shows the banner meanwhile. Tables and selection are taken now
    // (events run during the pauses), the devices through guards.
    const QHash<QString, QString> names = m_modifiedDataSupplyNames;
    const QHash<QString, QString> universes = m_modifiedDataSupplyUniverses;
    const QHash<QString, QString> addresses = m_modifiedDataSupplyIPAddresses;
    const bool propertiesWritten = !m_modifiedProperties.isEmpty();
    QList<QPointer<DataSupply>> supplies;
    for (DataSupply *supply : qAsConst(m_selectedDataSupplies))
        supplies.append(supply);
    const bool pauses = !names.isEmpty() || !universes.isEmpty();
    if (pauses)
        beginDeviceWait();
    if (!names.isEmpty()) {
        waitForDevices(NAMES_PAUSE_MS);
        emit signalDataSupplyNamesChanged(names);
    }
    if (!universes.isEmpty()) {
        waitForDevices(UNIVERSES_PAUSE_MS);
        emit signalDataSupplyUniversesChanged(universes);
    }
    if (!addresses.isEmpty()) {
        if (propertiesWritten || !universes.isEmpty() || !names.isEmpty()) {
            if (!pauses)
                beginDeviceWait();
            waitForDevices(ADDRESS_PAUSE_MS);
        }
        emit signalDataSupplyIPAddressesChanged(addresses);
    }
    if (m_waitingForDevices)
        endDeviceWait();

    NetworkManager *network = NetworkManager::getInstance();
    for (DataSupply *supply : qAsConst(supplies)) {
        if (!supply || network->addressInSubnet(supply->getIPAddress()))
            continue;
        if (!names.isEmpty())
            supply->setName(*names.cbegin());
        if (!universes.isEmpty()) {
            bool ok = false;
            const uint universe = universes.cbegin()->toUInt(&ok, 10);
            supply->setUniverseNumber(ok ? universe : 0u);
        }
        if (!addresses.isEmpty())
            supply->setIPAddress(QHostAddress(*addresses.cbegin()));
    }

    clearPendingTables();
    emit applyProperty();
    emit signalAllPropertiesReset(m_selectedDataSupplies, m_selectedLights);
    return true;
}

namespace {
template <typename T>
QList<T *> ordered(const QSet<T *> &set)
{
    // A fixed order for the requests: by uid.
    QList<T *> list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end(), [](const T *a, const T *b) { return a->uid() < b->uid(); });
    return list;
}
} // namespace

void SettingsPage::processUpdatedProperties()
{
    m_writeTargets.clear();
    const QList<DataSupply *> supplies = ordered(m_selectedDataSupplies);
    const QList<Light *> lights = ordered(m_selectedLights);

    // Each light's own packed start-up colours after a channel change: one
    // value cannot serve several lights.
    QHash<Light *, QString> ownStartupColors;
    const QList<QString> snapshot = m_modifiedProperties.keys();
    for (const QString &name : snapshot) {
        const QString value = m_modifiedProperties.value(name);
        for (DataSupply *supply : supplies)
            supply->setProperty(name, value);
        for (Light *light : lights) {
            if (!supplyOf(light))
                continue;
            light->setProperty(name, value);
            if (sameName(name, DMX_ADDRESS) && light->hasProperty(PIXEL_CELL_COUNT)) {
                bool ok = false;
                const int base = value.toInt(&ok, 10);
                const int width = light->getChannelCount();
                const QList<Light *> nodes = m_mapModel->getNodeLightsOnFixture(light);
                for (int i = 1; i <= nodes.size(); ++i)
                    nodes.at(i - 1)->setProperty(name, QString::number((ok ? base : 0) + i * width));
            } else if (name.startsWith(STARTUP_CHANNEL) && light->hasProperty(STARTUP_COLORS)) {
                ownStartupColors.insert(light, light->getProperty(STARTUP_COLORS));
            }
        }
    }

    DeviceControlTask::DeviceType deviceType = DeviceControlTask::ALL;
    if (!m_selectedDataSupplies.isEmpty() && m_selectedLights.isEmpty())
        deviceType = DeviceControlTask::HXU;
    else if (m_selectedDataSupplies.isEmpty() && !m_selectedLights.isEmpty())
        deviceType = DeviceControlTask::FIXTURE;

    if (m_modifiedProperties.isEmpty())
        return;
    const QHash<QString, QString> shared = m_modifiedProperties;

    for (DataSupply *supply : supplies) {
        if (supply->isUsbType())
            emit signalPropertiesChanged({{supply->getSerialNumberString(), {}}}, shared, DeviceControlTask::CONTROLLER);
        else
            m_writeTargets[supply->getIPAddress()] << supply->getSerialNumberString();
    }

    // USB fixtures: one request per interface and port, each with its port.
    QMap<QPair<QString, int>, QList<QString>> usbGroups;
    struct OwnRequest
    {
        QHash<QString, QList<QString>> targets;
        QHash<QString, QString> properties;
        DeviceControlTask::DeviceType type;
    };
    QList<OwnRequest> usbOwn;
    QList<OwnRequest> networkOwn;
    QHash<QString, QString> networkProperties = shared;
    for (const QString &name : NETWORK_WRITE_EXCLUSIONS)
        networkProperties.remove(name);
    for (Light *light : lights) {
        DataSupply *supply = supplyOf(light);
        if (!supply)
            continue;
        const bool own = ownStartupColors.contains(light);
        if (supply->isUsbType()) {
            const QString key = supply->getSerialNumberString();
            const int port = light->portNumber() & 0xFF;
            if (own) {
                QHash<QString, QString> properties = shared;
                properties.insert(PORT, QString::number(port));
                properties.insert(STARTUP_COLORS, ownStartupColors.value(light));
                usbOwn.append({{{key, {light->getSerialNumberString()}}}, properties, DeviceControlTask::USB_FIXTURE});
            } else {
                usbGroups[qMakePair(key, port)] << light->getSerialNumberString();
            }
        } else if (own) {
            QHash<QString, QString> properties = networkProperties;
            properties.insert(STARTUP_COLORS, ownStartupColors.value(light));
            networkOwn.append({{{supply->getIPAddress(), {light->getSerialNumberString()}}}, properties, deviceType});
        } else {
            m_writeTargets[supply->getIPAddress()] << light->getSerialNumberString();
        }
    }
    for (auto it = usbGroups.cbegin(); it != usbGroups.cend(); ++it) {
        QHash<QString, QString> properties = shared;
        properties.insert(PORT, QString::number(it.key().second));
        emit signalPropertiesChanged({{it.key().first, it.value()}}, properties, DeviceControlTask::USB_FIXTURE);
    }
    for (const OwnRequest &request : qAsConst(usbOwn))
        emit signalPropertiesChanged(request.targets, request.properties, request.type);
    if (!m_writeTargets.isEmpty())
        emit signalPropertiesChanged(m_writeTargets, networkProperties, deviceType);
    for (const OwnRequest &request : qAsConst(networkOwn))
        emit signalPropertiesChanged(request.targets, request.properties, request.type);
}

bool SettingsPage::isIPAddressInUse(const QString &address) const
{
    QSet<QString> taken;
    QString adapter;
    if (!m_selectedDataSupplies.isEmpty()) {
        adapter = (*m_selectedDataSupplies.cbegin())->getNetworkAdapter();
        taken.insert(adapter);
    }
    if (m_mapModel) {
        for (DataSupply *supply : m_mapModel->getDataSupplyOnNIC(adapter))
            taken.insert(supply->getIPAddress());
    }
    return taken.contains(address);
}

bool SettingsPage::showUnsavedChangesWindow()
{
    if (!hasModifications())
        return true;
    QString first;
    QString second;
    const QString several = QStringLiteral("devices");
    const QString hash = QStringLiteral("#");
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
    if (path.isEmpty())
        return;
    if (FirmwareUpdateDialog *dialog = FirmwareUpdateLauncher::createDialog(path, m_selectedDataSupplies,
                                                                            m_selectedLights, m_mapModel, this))
        connect(dialog, &QDialog::accepted, this, &SettingsPage::handleFirmwareUpdateFinished);
}

void SettingsPage::handleFirmwareUpdateFinished()
{
    const auto states = FirmwareUpdateLauncher::finishedDeviceStates(m_selectedDataSupplies, m_selectedLights);
    for (const auto &[key, state] : states)
        emit signalUpdateDeviceState(key, state);
}
