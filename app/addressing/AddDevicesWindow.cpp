/*
 * Creates new data supplies or fixtures from a form and hands them to the map model. setData picks
 * the mode and fills the type choice, whose change slot then sets the serial number, the name and
 * the visible rows. Type and serial number drive each other, so each of the two slots blocks the
 * other field's signals while it writes there. In supply mode validateIPAddress tells the host
 * whether the whole range of addresses can be added. handleAddButtonClicked reads the fields,
 * steps serial number and address for each further device and ends in clear, which empties the
 * form for the next setData.
 */
#include "AddDevicesWindow.h"

#include "DataSupply.h"
#include "Light.h"
#include "LightPlacement.h"
#include "MapModel.h"
#include "access/DevicePropertyLists.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceDictionaryConstants.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/UtilitiesConstants.h"
#include "dictionary/ZQUtilities.h"
#include "dictionary/PropertyNames.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {
const QString PERSONALITY = QStringLiteral("Personality");
// addDataSupply cuts this text out of the model name to get the value of the personality property.
const QString KEYSTRA = QStringLiteral("Keystra");
// Written into each listed property for which the form has no value.
const QString NO_VALUE = QStringLiteral("--");
// Serves both directions: the y step from the existing lights to the new row, and the x step
// between the fixtures within that row.
constexpr double ROW_SPACING = 12;
} // namespace

// These lists do two jobs: initializeTypeLists collects the names to offer from them, and
// handleSerialChanged refuses a typed serial number whose type stands in the list of the other
// mode.
const QList<int> AddDevicesWindow::SUPPLY_DEVICE_TYPES = {
    DeviceEntryTypes::HXU,          DeviceEntryTypes::ETHERNET, DeviceEntryTypes::ETHERNET_FIXTURE,
    DeviceEntryTypes::RVR_DEVICE,   DeviceEntryTypes::KEYPAD,   DeviceEntryTypes::RDM_HXU};
const QList<int> AddDevicesWindow::FIXTURE_DEVICE_TYPES = {DeviceEntryTypes::FIXTURE, DeviceEntryTypes::RDM_FIXTURE,
                                                            DeviceEntryTypes::RVR_DEVICE};

// Plain pointers to the widgets of the window. They are null until setupUi has run, and the struct
// deletes none of them: each widget has the window or one of its rows as parent, and Qt deletes it
// with that parent.
struct AddDevicesWindow::Form
{
    QWidget *typeRow = nullptr;
    QRadioButton *typeRadioButton = nullptr;
    QComboBox *typeComboBox = nullptr;
    QWidget *serialRow = nullptr;
    QRadioButton *serialRadioButton = nullptr;
    QLineEdit *inputSerial = nullptr;
    QFrame *line = nullptr;
    // Rows are kept as well as their inputs, so that setData can hide label and input in one step.
    QWidget *deviceNameWidget = nullptr;
    QLineEdit *inputName = nullptr;
    QWidget *ipAddressWidget = nullptr;
    QLineEdit *inputIPAddress = nullptr;
    QWidget *portWidget = nullptr;
    // How many ports a new supply has. This differs from fixtureSpinBoxPorts, which picks the one
    // port that new fixtures go on.
    QSpinBox *spinBoxPorts = nullptr;
    QWidget *portFixtureWidget = nullptr;
    QSpinBox *fixtureSpinBoxPorts = nullptr;
    QWidget *DMXWidget = nullptr;
    QSpinBox *inputDmx = nullptr;
    QWidget *channelNumberWidget = nullptr;
    // Does two things in fixture mode: it is the DMX step between consecutive fixtures, and it
    // selects the chemistry number where the dictionary lists no chemistry.
    QSpinBox *numberOfChannelsSpinBox = nullptr;
    QFrame *line_2 = nullptr;
    QWidget *numberOfDevicesWidget = nullptr;
    QLabel *labelDeviceNumber = nullptr;
    QSpinBox *spinBoxNumberOfDevices = nullptr;
    QLabel *secondaryText = nullptr;

    void setupUi(QWidget *window);
    void setupChoiceRows(QWidget *window, QVBoxLayout *layout);
    void setupDeviceRows(QWidget *window, QVBoxLayout *layout);
    void setupCountRow(QWidget *window, QVBoxLayout *layout);
};

namespace {
// Returns the row and not an input: the caller adds its own input through row->layout(), to the
// right of the label. The common minimum label width lines the inputs up below each other.
QWidget *addRow(QWidget *window, QVBoxLayout *layout, const char *name, const QString &label)
{
    auto *row = new QWidget(window);
    row->setObjectName(QString::fromLatin1(name));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    auto *text = new QLabel(label, row);
    text->setMinimumWidth(150);
    rowLayout->addWidget(text);
    layout->addWidget(row);
    return row;
}

// The row must already have a layout, as those from addRow do. The box starts at its minimum,
// which is also the value clear() puts back.
QSpinBox *addSpinBox(QWidget *row, const char *name, int minimum, int maximum)
{
    auto *box = new QSpinBox(row);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setValue(minimum);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->layout()->addWidget(box);
    return box;
}

QFrame *addLine(QWidget *window, QVBoxLayout *layout, const char *name)
{
    auto *line = new QFrame(window);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    return line;
}
} // namespace

void AddDevicesWindow::Form::setupUi(QWidget *window)
{
    window->setObjectName(QStringLiteral("AddDevicesWindow"));
    window->setWindowTitle(QCoreApplication::translate("AddDevicesWindow", "Form"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    // The order of these calls is the order of the rows on the screen, since each one appends to
    // the same layout.
    setupChoiceRows(window, layout);
    line = addLine(window, layout, "line");
    setupDeviceRows(window, layout);
    line_2 = addLine(window, layout, "line_2");
    setupCountRow(window, layout);
    layout->addStretch(1);
}

// A device by type or by serial number.
void AddDevicesWindow::Form::setupChoiceRows(QWidget *window, QVBoxLayout *layout)
{
    typeRow = addRow(window, layout, "widget", QCoreApplication::translate("AddDevicesWindow", "Type"));
    typeRadioButton = new QRadioButton(typeRow);
    typeRadioButton->setObjectName(QStringLiteral("typeRadioButton"));
    // Together with the disabled serial field below, this is the state that
    // handleTypeButtonClicked(true) produces. It has to be set by hand because the slots are
    // connected only after setupUi.
    typeRadioButton->setChecked(true);
    typeComboBox = new QComboBox(typeRow);
    typeComboBox->setObjectName(QStringLiteral("typeComboBox"));
    typeComboBox->setView(new QListView(typeComboBox));
    typeComboBox->setMaxVisibleItems(std::numeric_limits<int>::max());
    // The flags go to the popup window around the list, not to the list itself, so this has to
    // follow setView.
    typeComboBox->view()->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint
                                                   | Qt::NoDropShadowWindowHint);
    typeComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    typeRow->layout()->addWidget(typeRadioButton);
    typeRow->layout()->addWidget(typeComboBox);

    serialRow = addRow(window, layout, "widget", QCoreApplication::translate("AddDevicesWindow", "Serial"));
    serialRadioButton = new QRadioButton(serialRow);
    serialRadioButton->setObjectName(QStringLiteral("serialRadioButton"));
    inputSerial = new QLineEdit(serialRow);
    inputSerial->setObjectName(QStringLiteral("inputSerial"));
    inputSerial->setEnabled(false);
    serialRow->layout()->addWidget(serialRadioButton);
    serialRow->layout()->addWidget(inputSerial);
    // The two rows sit in their own containers: one group makes them exclusive.
    auto *choice = new QButtonGroup(window);
    choice->addButton(typeRadioButton);
    choice->addButton(serialRadioButton);
    choice->setExclusive(true);
}

// Name, address, ports, DMX address and channels of the new devices.
void AddDevicesWindow::Form::setupDeviceRows(QWidget *window, QVBoxLayout *layout)
{
    deviceNameWidget = addRow(window, layout, "deviceNameWidget", QCoreApplication::translate("AddDevicesWindow", "Name"));
    inputName = new QLineEdit(deviceNameWidget);
    inputName->setObjectName(QStringLiteral("inputName"));
    deviceNameWidget->layout()->addWidget(inputName);

    ipAddressWidget =
        addRow(window, layout, "ipAddressWidget", QCoreApplication::translate("AddDevicesWindow", "IP Address"));
    inputIPAddress = new QLineEdit(ipAddressWidget);
    inputIPAddress->setObjectName(QStringLiteral("inputIPAddress"));
    inputIPAddress->setPlaceholderText(QStringLiteral("0.0.0.0"));
    // hasAcceptableInput in validateIPAddress depends on this validator. The line edit is its
    // parent and deletes it.
    inputIPAddress->setValidator(new QRegularExpressionValidator(IP_ADDRESS_REGEX, inputIPAddress));
    ipAddressWidget->layout()->addWidget(inputIPAddress);

    portWidget = addRow(window, layout, "portWidget", QCoreApplication::translate("AddDevicesWindow", "Number of Ports"));
    spinBoxPorts = addSpinBox(portWidget, "spinBoxPorts", 1, 16);

    portFixtureWidget = addRow(window, layout, "portFixtureWidget", QCoreApplication::translate("AddDevicesWindow", "Port"));
    // Ports count from 1 here, while a light stores them from 0; addFixture converts.
    fixtureSpinBoxPorts = addSpinBox(portFixtureWidget, "fixtureSpinBoxPorts", 1, 16);

    DMXWidget = addRow(window, layout, "DMXWidget", QCoreApplication::translate("AddDevicesWindow", "DMX"));
    // DMX addresses count from 1 in this form, up to the 512 channels of a universe.
    inputDmx = addSpinBox(DMXWidget, "inputDmx", 1, 512);

    channelNumberWidget = addRow(window, layout, "channelNumberWidget",
                                 QCoreApplication::translate("AddDevicesWindow", "Number of Channels"));
    // The range matches getLedChemistryFromChannelCount, which tells 4 and 5 apart and treats 3 as
    // the default case.
    numberOfChannelsSpinBox = addSpinBox(channelNumberWidget, "numberOfChannelsSpinBox", 3, 5);
}

// The count row holds the note under its spin box.
void AddDevicesWindow::Form::setupCountRow(QWidget *window, QVBoxLayout *layout)
{
    numberOfDevicesWidget = new QWidget(window);
    numberOfDevicesWidget->setObjectName(QStringLiteral("numberOfDevicesWidget"));
    auto *grid = new QGridLayout(numberOfDevicesWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    labelDeviceNumber =
        new QLabel(QCoreApplication::translate("AddDevicesWindow", "Number of Devices"), numberOfDevicesWidget);
    labelDeviceNumber->setObjectName(QStringLiteral("labelDeviceNumber"));
    labelDeviceNumber->setMinimumWidth(150);
    spinBoxNumberOfDevices = new QSpinBox(numberOfDevicesWidget);
    spinBoxNumberOfDevices->setObjectName(QStringLiteral("spinBoxNumberOfDevices"));
    spinBoxNumberOfDevices->setRange(1, 200);
    spinBoxNumberOfDevices->setValue(1);
    spinBoxNumberOfDevices->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    secondaryText = new QLabel(numberOfDevicesWidget);
    secondaryText->setObjectName(QStringLiteral("secondaryText"));
    grid->addWidget(labelDeviceNumber, 0, 0);
    grid->addWidget(spinBoxNumberOfDevices, 0, 1);
    grid->addWidget(secondaryText, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(numberOfDevicesWidget);
}

// Members are initialised in the order the header declares them, so m_deviceDictionary must stay
// declared before m_propertyLists, which is built from it. The type choice remains empty until
// setData, because only then is the mode known.
AddDevicesWindow::AddDevicesWindow(MapModel *mapModel, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Form>())
    , m_mapModel(mapModel)
    , m_deviceDictionary(DeviceDictionary::getInstance())
    , m_propertyLists(std::make_unique<DevicePropertyLists>(m_deviceDictionary, PropertyMapper::getInstance()))
{
    ui->setupUi(this);
    initializeTypeLists();

    // One connection covers both radio buttons: they are exclusive, so choosing the serial button
    // toggles this one off and the slot runs with false.
    connect(ui->typeRadioButton, &QRadioButton::toggled, this, &AddDevicesWindow::handleTypeButtonClicked);
    connect(ui->inputSerial, &QLineEdit::textChanged, this, &AddDevicesWindow::handleSerialChanged);
    // textEdited fires for typing only, so clearing the field from code does not start a check by
    // itself.
    connect(ui->inputIPAddress, &QLineEdit::textEdited, this, &AddDevicesWindow::validateIPAddress);
    connect(ui->typeComboBox, &QComboBox::currentTextChanged, this, &AddDevicesWindow::handleDeviceTypeChanged);
    connect(ui->spinBoxNumberOfDevices, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &AddDevicesWindow::handleNumberOfDevicesChanged);
}

// Defined here because the header only forward declares Form and DevicePropertyLists, and
// unique_ptr needs the full types to delete them.
AddDevicesWindow::~AddDevicesWindow() = default;

// The model may be null: validateIPAddress then skips the addresses of known supplies, and
// handleAddButtonClicked clears the form without adding anything.
void AddDevicesWindow::setMapModel(MapModel *mapModel)
{
    m_mapModel = mapModel;
}

// Builds both name lists once, so setData only has to choose one. Each list joins the secondary
// names the dictionary gives per type with the names of the devices found by serial number.
void AddDevicesWindow::initializeTypeLists()
{
    QList<quint64> supplySerials;
    for (int type : SUPPLY_DEVICE_TYPES) {
        const auto kind = DeviceEntryTypes::DeviceType(type);
        supplySerials += m_deviceDictionary->getDevicesByType(kind);
        m_supplyTypeList += m_deviceDictionary->getSecondaryDeviceNamesByType(kind, false);
    }
    for (quint64 serial : qAsConst(supplySerials))
        m_supplyTypeList.append(m_deviceDictionary->getDeviceName(serial));
    // The parentheses in the pattern form a group and are not matched as characters, so each name
    // containing "Node" is dropped, with or without brackets around it.
    m_supplyTypeList.removeIf(
        [](const QString &name) { return QRegularExpression(QStringLiteral("(Node)")).match(name).hasMatch(); });

    QList<quint64> fixtureSerials;
    // A set, because several types may give the same secondary name and the list should offer it
    // once. The loop further down keeps the same rule for names found by serial number.
    QSet<QString> secondaryNames;
    for (int type : FIXTURE_DEVICE_TYPES) {
        const auto kind = DeviceEntryTypes::DeviceType(type);
        fixtureSerials += m_deviceDictionary->getDevicesByType(kind);
        for (const QString &name : m_deviceDictionary->getSecondaryDeviceNamesByType(kind, true))
            secondaryNames.insert(name);
    }
    m_fixtureTypeList = QStringList(secondaryNames.cbegin(), secondaryNames.cend());
    for (quint64 serial : qAsConst(fixtureSerials)) {
        const QString name = m_deviceDictionary->getDeviceName(serial);
        if (!m_fixtureTypeList.contains(name))
            m_fixtureTypeList.append(name);
    }
    // Sorting comes last: the names arrive grouped by type, and those taken from the set have no
    // defined order.
    std::sort(m_supplyTypeList.begin(), m_supplyTypeList.end());
    std::sort(m_fixtureTypeList.begin(), m_fixtureTypeList.end());
}

// True if the dictionary gives a usable chemistry for the device. A list whose first entry is an
// empty text counts as none, and the emptiness test must stay first because first() needs an
// element.
bool AddDevicesWindow::hasLedChemistry(const QString &name, quint64 serialNumber) const
{
    const QString productCode = m_deviceDictionary->getBaseProductCodeForSecondaryDevice(name);
    const QStringList chemistries = m_deviceDictionary->getLEDChemistries(serialNumber, productCode);
    return !chemistries.isEmpty() && !chemistries.first().isEmpty();
}

// Gives the chemistry number for a fixture without a chemistry in the dictionary: 4 channels give
// 2, 5 channels give 3, and any other count, such as 3, gives 0.
unsigned AddDevicesWindow::getLedChemistryFromChannelCount(int channelCount)
{
    switch (channelCount) {
    case 4:
        return 2;
    case 5:
        return 3;
    default:
        return 0;
    }
}

void AddDevicesWindow::handleDeviceTypeChanged(QString text)
{
    // Without the blocker, setText would start handleSerialChanged, which looks the device up
    // again from the number and may rewrite the name or empty the field.
    const QSignalBlocker blocker(ui->inputSerial);
    m_serialNumber = m_deviceDictionary->getBaseSerialNumberForDevice(text);
    // The serial number is shown in hexadecimal, so 255 appears as "ff".
    ui->inputSerial->setText(QString::number(m_serialNumber, 16));
    ui->inputName->setText(text);
    // The user enters a channel count only where the dictionary cannot supply the chemistry.
    if (m_fixtureMode)
        ui->channelNumberWidget->setVisible(!hasLedChemistry(text, m_serialNumber));
}

// Takes the typed serial number over and makes name and type follow it. An unknown device leaves
// name and type as they were, but m_serialNumber has already changed by then.
void AddDevicesWindow::handleSerialChanged(QString text)
{
    m_serialNumber = ZQUtilities::serialNumberToInt(text);
    const QString name = m_deviceDictionary->getFirstValidDeviceName(m_serialNumber);
    const int type = m_deviceDictionary->getDeviceType(m_serialNumber);
    if (m_fixtureMode) {
        ui->channelNumberWidget->setVisible(!hasLedChemistry(text, m_serialNumber));
        if (SUPPLY_DEVICE_TYPES.contains(type)) {
            // Clearing fires this slot again with an empty text. That inner run sets
            // m_serialNumber anew, so the refused number is not kept.
            ui->inputSerial->clear();
            return;
        }
    } else if (FIXTURE_DEVICE_TYPES.contains(type)) {
        ui->inputSerial->clear();
        return;
    }
    if (name == UNKNOWN_DEVICE)
        return;
    // Without the blocker, selecting the type would run handleDeviceTypeChanged, which replaces
    // the number just typed with the base serial number of that type.
    const QSignalBlocker blocker(ui->typeComboBox);
    ui->inputName->setText(name);
    // findText gives -1 for a name that the list of this mode does not hold; the type choice then
    // stays where it was.
    const int index = ui->typeComboBox->findText(name);
    if (index >= 0)
        ui->typeComboBox->setCurrentIndex(index);
}

void AddDevicesWindow::handleTypeButtonClicked(bool isChecked)
{
    ui->inputSerial->setEnabled(!isChecked);
    ui->typeComboBox->setEnabled(isChecked);
}

// A higher count lengthens the address range and may reach a used address, so the start address is
// checked again although its text did not change. Fixtures have no IP address.
void AddDevicesWindow::handleNumberOfDevicesChanged(int)
{
    if (!m_fixtureMode)
        validateIPAddress(ui->inputIPAddress->text());
}

// Checks the whole range from the typed address on, one address per device, and reports a single
// answer to the host. The first unusable address ends the check with false.
void AddDevicesWindow::validateIPAddress(QString text)
{
    if (!ui->inputIPAddress->hasAcceptableInput() || ZQUtilities::isReservedIPAddress(text)) {
        emit signalEnableAddButton(false);
        return;
    }
    QSet<QString> used;
    if (m_mapModel) {
        for (DataSupply *supply : m_mapModel->getDataSupplyOnNICByNetworkName(m_networkInfo.adapterName))
            used.insert(supply->getIPAddress());
    }
    // The address of the network adapter itself is taken as well, even though no supply holds it.
    if (!m_networkInfo.adapterAddress.isEmpty())
        used.insert(m_networkInfo.adapterAddress);
    // Kept in 64 bits so that running past the highest address shows up instead of wrapping to 0.
    // From 0xFFFFFFFA, i = 5 gives 0xFFFFFFFF, and i = 6 gives 0x100000000, which the test below
    // refuses.
    const quint64 first = QHostAddress(text).toIPv4Address();
    const int count = ui->spinBoxNumberOfDevices->value();
    for (int i = 0; i < count; ++i) {
        // Every address of the range must be free and one a device accepts.
        const quint64 value = first + quint64(i);
        const QString address = QHostAddress(quint32(value)).toString();
        if (value > 0xFFFFFFFFull || used.contains(address) || ZQUtilities::isReservedIPAddress(address)) {
            emit signalEnableAddButton(false);
            return;
        }
    }
    emit signalEnableAddButton(true);
}

// A non-null supply selects fixture mode, and info is then ignored; a null one selects supply mode
// for the adapter in info.
void AddDevicesWindow::setData(NetworkInfo info, DataSupply *dataSupply)
{
    QStringList list;
    if (dataSupply) {
        m_dataSupply = dataSupply;
        m_fixtureMode = true;
        list = m_fixtureTypeList;
    } else {
        m_networkInfo = info;
        m_fixtureMode = false;
        // The address field has to be filled and checked before Add makes sense, so supply mode
        // starts with the button off.
        emit signalEnableAddButton(false);
        list = m_supplyTypeList;
    }
    // The mode must be set before this line: the first item added to an empty combo box becomes
    // current and runs handleDeviceTypeChanged, which reads m_fixtureMode and sets m_serialNumber
    // and the name. Items are appended, so the box has to be empty, as clear() leaves it.
    ui->typeComboBox->addItems(list);
    ui->secondaryText->setText(m_fixtureMode ? tr("Serial Number and DMX Address are incremented for multiple devices")
                                             : tr("Serial Number and IP Address are incremented for multiple devices"));
    ui->portFixtureWidget->setVisible(m_fixtureMode);
    ui->DMXWidget->setVisible(m_fixtureMode);
    if (m_fixtureMode)
        ui->channelNumberWidget->setVisible(!hasLedChemistry(ui->typeComboBox->currentText(), m_serialNumber));
    else
        ui->channelNumberWidget->setVisible(false);
    ui->ipAddressWidget->setVisible(!m_fixtureMode);
    ui->deviceNameWidget->setVisible(!m_fixtureMode);
    ui->portWidget->setVisible(!m_fixtureMode);
}

// Returns the form to its empty state but keeps the mode and the network data, which the next
// setData decides.
void AddDevicesWindow::clear()
{
    for (QObject *child : children()) {
        auto *row = qobject_cast<QWidget *>(child);
        if (!row)
            continue;
        // The search goes through all levels and also finds the editor inside each spin box. The
        // spin boxes therefore get their minimum afterwards, which writes their text again.
        for (QLineEdit *edit : row->findChildren<QLineEdit *>())
            edit->clear();
        for (QSpinBox *box : row->findChildren<QSpinBox *>())
            box->setValue(box->minimum());
        for (QComboBox *box : row->findChildren<QComboBox *>())
            box->clear();
    }
    m_dataSupply = nullptr;
    // Has to follow the loop: emptying the serial field and the type choice runs their slots, and
    // those write m_serialNumber.
    m_serialNumber = 0;
    ui->typeRadioButton->setChecked(true);
}

Geometry AddDevicesWindow::startPosition() const
{
    // A new row beyond the lights furthest in y, from the leftmost x.
    const QList<Light *> lights = m_mapModel->getLights().values();
    if (lights.isEmpty())
        return Geometry();
    Geometry position = LightPlacement::getLastLightPosition(lights, false);
    position.y += ROW_SPACING;
    return position;
}

void AddDevicesWindow::handleAddButtonClicked()
{
    // m_dataSupply is a QPointer, so it turns null if the supply is deleted while the form is
    // open.
    if (!m_mapModel || (m_fixtureMode && !m_dataSupply)) {
        clear();
        return;
    }
    int dmx = ui->inputDmx->value();
    const int channels = ui->numberOfChannelsSpinBox->value();
    const int port = ui->fixtureSpinBoxPorts->value();
    const QString name = ui->inputName->text();
    quint32 ip = QHostAddress(ui->inputIPAddress->text()).toIPv4Address();
    const int ports = ui->spinBoxPorts->value();
    const int count = ui->spinBoxNumberOfDevices->value();
    Geometry position = startPosition();
    for (int i = 0; i < count; ++i) {
        // The first device gets the entered values unchanged. With serial number 100, DMX address
        // 1 and 4 channels, three fixtures get 100, 101, 102 and the addresses 1, 5, 9.
        if (i > 0) {
            ++m_serialNumber;
            ++ip;
            dmx += channels;
        }
        if (m_fixtureMode) {
            addFixture(name, m_serialNumber, dmx, port, channels, position);
            // Fixtures of one run stand side by side: x, x + 12, x + 24, all at the same y.
            position.x += ROW_SPACING;
        } else {
            addDataSupply(name, m_serialNumber, ip, ports);
        }
    }
    clear();
}

// Builds the supply without a parent, so this method owns it until the model accepts it. A refused
// supply is deleted here and the result is false.
bool AddDevicesWindow::addDataSupply(const QString &name, quint64 serialNumber, quint32 ipAddress, int portCount)
{
    auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    const QString model = m_deviceDictionary->getDeviceName(serialNumber);
    supply->setName(name);
    supply->setDeviceFamily(model);
    supply->setUID(serialNumber);
    supply->setSerialNumber(serialNumber);
    supply->setIPAddress(QHostAddress(ipAddress));
    supply->setPortCount(quint8(portCount));
    // Indexes count from 0 and port numbers from 1, so 4 ports get the numbers 1 to 4.
    for (int i = 0; i < portCount; ++i)
        supply->setPortNumber(i, quint8(i + 1));
    supply->setNetworkAdapterName(m_networkInfo.adapterName);
    for (const QString &property : m_propertyLists->propertyList(QString::number(serialNumber, 16), 0)) {
        // A copy of model is cut, because remove() changes the string it is called on.
        if (property.compare(PERSONALITY, Qt::CaseInsensitive) == 0)
            supply->setProperty(property, QString(model).remove(KEYSTRA).trimmed());
        else
            supply->setProperty(property, NO_VALUE);
    }
    if (m_mapModel->addDataSupply(supply))
        return true;
    delete supply;
    return false;
}

// Creates one light for the supply given to setData, which must still exist. As in addDataSupply,
// the light belongs to this method until the model takes it.
bool AddDevicesWindow::addFixture(const QString &name, quint64 serialNumber, int dmxAddress, int port,
                                  int channelCount, const Geometry &position)
{
    auto *light = new Light(nullptr);
    light->setUID(serialNumber);
    light->setSerialNumber(serialNumber);
    light->setName(name);
    light->setDataSupplyUID(m_dataSupply->uid());
    // Stored from 0: port 1 of the form becomes 0. AddressPage adds the 1 again when it compares
    // ports.
    light->setPortNumber(quint8(port - 1));
    light->setResolution(1);
    light->setGeometry(position);

    const QString serialText = QString::number(serialNumber, 16);
    QList<QString> properties = m_propertyLists->propertyList(serialText, 0);
    const QString productCode = m_deviceDictionary->getBaseProductCodeForSecondaryDevice(name);
    // A secondary device has properties of its own on top of those of its base device. An empty
    // product code means there are none to add.
    if (!productCode.isEmpty())
        properties += m_propertyLists->propertyList(serialText, productCode, 0);
    for (const QString &property : qAsConst(properties)) {
        // The address is the only listed property with a value from the form. The resolution is
        // left out so that NO_VALUE is not written over what setResolution set above.
        if (property.compare(PROPERTY_DMX_ADDRESS, Qt::CaseInsensitive) == 0)
            light->setProperty(property, QString::number(dmxAddress));
        else if (property.compare(PROPERTY_RESOLUTION, Qt::CaseInsensitive) != 0)
            light->setProperty(property, NO_VALUE);
    }
    if (hasLedChemistry(name, serialNumber)) {
        // last() needs an element, and hasLedChemistry has just confirmed one for the same serial
        // number and name. Where several chemistries are listed, the last one is used.
        const QString chemistry = m_deviceDictionary->getLEDChemistries(serialNumber, productCode).last();
        light->setTintlockProfileId(int(m_deviceDictionary->getTintlockProfileId(serialNumber, productCode, chemistry)));
        light->setProperty(PROPERTY_LED_CHEMISTRY, chemistry);
    } else {
        light->setLedChemistry(getLedChemistryFromChannelCount(channelCount));
    }
    // The supply lists the light only once the model took it.
    if (m_mapModel->addLight(light)) {
        m_dataSupply->addLight(light->uid());
        return true;
    }
    delete light;
    return false;
}
