/*
 * Turns the text rows of a CSV device list into new Light or DataSupply objects, or into a list of
 * error messages for the row. The header line must be set first: it fixes the column order and
 * indexes the model's supplies by address. A row's cells are then sorted into two maps, standard
 * fields and numeric properties, which the checks and the create methods read and which are
 * emptied after each row. Results leave only through signals, and the model itself is read but not
 * changed here.
 */
#include "CsvValidator.h"

#include "DataSupply.h"
#include "DataSupplyPortTypeEnum.h"
#include "Light.h"
#include "MapModel.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyCatalogueConstants.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/UtilitiesConstants.h"
#include "dictionary/ZQUtilities.h"

#include <QHostAddress>

namespace {
const QString KEY_SERIAL = QStringLiteral("serial_number");
const QString KEY_IP = QStringLiteral("hxu_ip");
const QString KEY_NEW_IP = QStringLiteral("new_hxu_ip");
const QString KEY_NAME = QStringLiteral("name");
const QString KEY_DMX_ADDRESS = QStringLiteral("dmx_address");
const QString SEPARATOR = QStringLiteral(" - ");

// These cells are kept as text in m_rowValues, while property cells become numbers in
// m_rowProperties.
bool isStandardColumn(const QString &key)
{
    return key == KEY_SERIAL || key == KEY_IP || key == KEY_NEW_IP || key == KEY_NAME;
}

// A property column accepted here needs no check of its own: its token and value range are looked
// up by name for the row's device.
bool isPropertyColumn(const QString &key)
{
    return key == KEY_DMX_ADDRESS;
}

void appendOnce(QList<QString> &list, const QString &text)
{
    if (!list.contains(text))
        list.append(text);
}
} // namespace

CsvValidator::CsvValidator(MapModel *model)
    : m_propertyMapper(PropertyMapper::getInstance())
    , m_deviceDictionary(DeviceDictionary::getInstance())
    , m_mapModel(model)
{
    // These pointers are used later without another test, so the model must be non-null and
    // outlive the validator.
    Q_CHECK_PTR(m_propertyMapper);
    Q_CHECK_PTR(m_deviceDictionary);
    Q_CHECK_PTR(m_mapModel);
    m_errorMessages = {
        {NoError, QStringLiteral("No Error")},
        {InvalidIpAddress, QStringLiteral("Invalid IP Address")},
        {InvalidNewIpAddress, QStringLiteral("Invalid New IP Address")},
        {InvalidSerialNumber, QStringLiteral("Invalid Serial Number")},
        {InvalidName, QStringLiteral("Invalid Name")},
        {InvalidProperty, QStringLiteral("Invalid Property")},
        {InvalidPropertyValue, QStringLiteral("Invalid Property Value")},
        {DuplicateIpAddress, QStringLiteral("Duplicate IP Address")},
        {MissingSerialNumber, QStringLiteral("Missing Serial Number")},
        {MissingIpAddress, QStringLiteral("Missing IP Address")},
        {MissingType, QStringLiteral("Missing Type")},
        {NewIpForFixture, QStringLiteral("New IP provided for a fixture")},
        {NonexistentIpAddress, QStringLiteral("Nonexistent IP Address")},
        {NotEnoughInformation, QStringLiteral("Not enough information")},
    };
}

// Must run before validateRow, and again once the model's supplies have changed: rows are checked
// against the supplies indexed at this call. False means an unknown or empty column name, and
// m_headers then holds only the columns before it.
bool CsvValidator::setHeaders(const QString &headerLine)
{
    m_headers.clear();
    indexSupplies();
    if (headerLine.isEmpty())
        return true;
    const QStringList parts = headerLine.split(QLatin1Char(','));
    for (const QString &part : parts) {
        // Case and outer blanks do not matter: " Serial_Number " is read as "serial_number".
        const QString key = part.simplified().toLower();
        if (key.isEmpty() || !(isStandardColumn(key) || isPropertyColumn(key)))
            return false;
        m_headers.append(key);
    }
    return true;
}

void CsvValidator::indexSupplies()
{
    // The model's first unicast supply per address, as a walk of its table finds it.
    m_suppliesByIp.clear();
    const QHash<quint64, DataSupply *> supplies = m_mapModel->getDataSupplys();
    for (DataSupply *supply : supplies) {
        if (supply && supply->type() == DATASUPPLY_VEXA_IP) {
            const QString ip = supply->getIPAddress();
            if (!m_suppliesByIp.contains(ip))
                m_suppliesByIp.insert(ip, supply);
        }
    }
}

// Compares the address as text and returns null when no indexed supply has it.
DataSupply *CsvValidator::supplyByIp(const QString &ip) const
{
    return m_suppliesByIp.value(ip);
}

void CsvValidator::validateRow(const QString &rowText, int rowNumber)
{
    // A row with fewer cells than columns, such as a blank line under several headers, ends here
    // without a signal, before either row map is filled.
    const QStringList cells = rowText.split(QLatin1Char(','));
    if (cells.size() < m_headers.size())
        return;

    QList<QString> messages;
    if (cells.size() > m_headers.size()) {
        // A comma inside a name shifts every later field: such a row cannot
        // be read as it was meant.
        messages.append(m_errorMessages.value(InvalidName));
    } else {
        for (int i = 0; i < m_headers.size(); ++i) {
            const QString &key = m_headers.at(i);
            // Names are taken as written (the export writes them so); blanks
            // around the other fields are the editor's.
            const QString text = key == KEY_NAME ? cells.at(i) : cells.at(i).simplified();
            // Blank cells enter neither map, so for the later checks an empty field and a missing
            // column are the same.
            if (text.trimmed().isEmpty())
                continue;
            if (isStandardColumn(key)) {
                m_rowValues.insert(key, text);
            } else {
                bool ok = false;
                const qint64 value = text.toLongLong(&ok, 10);
                if (ok)
                    m_rowProperties.insert(QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')), value);
            }
        }
        messages = validateConstraints() + validateProperties();
    }

    if (!messages.isEmpty()) {
        emit invalidEntry(quint32(rowNumber), messages);
    } else {
        // The serial decides what the row becomes. A device of the RVR kind can be either: with a
        // nonzero "dmx address" it becomes a Light, and with zero or none a DataSupply.
        const quint64 serial = rowSerial();
        const DeviceEntryTypes::DeviceType type = m_deviceDictionary->getDeviceType(serial);
        if (m_deviceDictionary->isFixture(type) || m_deviceDictionary->isRDMFixture(type))
            createLight(serial);
        else if (m_deviceDictionary->isRVRDevice(type) && m_rowProperties.value(QStringLiteral("dmx address")) != 0)
            createLight(serial);
        else
            createDataSupply(serial);
    }
    // Cleared only now because the create methods still read both maps; values left here would
    // leak into blank cells of the next row.
    m_rowValues.clear();
    m_rowProperties.clear();
}

QString CsvValidator::message(ErrorCode code, const QString &detail) const
{
    return m_errorMessages.value(code) + SEPARATOR + detail;
}

quint64 CsvValidator::rowSerial() const
{
    return ZQUtilities::serialNumberToInt(m_rowValues.value(KEY_SERIAL));
}

QList<QString> CsvValidator::validateConstraints() const
{
    QList<QString> messages;
    // Only standard fields count: a serial number with a DMX address but no other field is still
    // too little.
    if (m_rowValues.size() < 2)
        return {m_errorMessages.value(NotEnoughInformation)};

    // The present address is required and must belong to a supply in the index, for fixtures and
    // supplies alike.
    const auto ip = m_rowValues.constFind(KEY_IP);
    if (ip != m_rowValues.constEnd()) {
        if (!isValidIpAddress(*ip))
            appendOnce(messages, message(InvalidIpAddress, *ip));
        if (!supplyByIp(*ip))
            appendOnce(messages, message(NonexistentIpAddress, *ip));
    } else {
        appendOnce(messages, m_errorMessages.value(MissingIpAddress));
    }

    const auto serial = m_rowValues.constFind(KEY_SERIAL);
    const auto newIp = m_rowValues.constFind(KEY_NEW_IP);
    if (newIp != m_rowValues.constEnd()) {
        // The row's own supply is in the index too, so repeating the present address as the new
        // one counts as a duplicate.
        if (supplyByIp(*newIp))
            appendOnce(messages, message(DuplicateIpAddress, *newIp));
        // A reserved address would be refused by the device itself.
        if (!isValidIpAddress(*newIp) || ZQUtilities::isReservedIPAddress(*newIp))
            appendOnce(messages, message(InvalidNewIpAddress, *newIp));
        // Only supplies can be given a new address. A row counts as a fixture here if it has any
        // property value or if its serial is of a fixture type.
        if (serial != m_rowValues.constEnd()
            && (!m_rowProperties.isEmpty()
                || m_deviceDictionary->isFixture(
                    m_deviceDictionary->getDeviceType(ZQUtilities::serialNumberToInt(*serial)))))
            appendOnce(messages, m_errorMessages.value(NewIpForFixture));
    }

    // The serial may be left out only when the row sets no property, since the device's tokens are
    // found through it.
    if (serial != m_rowValues.constEnd()) {
        if (!isValidSerialNumber(*serial))
            appendOnce(messages, message(InvalidSerialNumber, *serial));
    } else if (!m_rowProperties.isEmpty()) {
        appendOnce(messages, m_errorMessages.value(MissingSerialNumber));
    }
    return messages;
}

// The same column can lead to different tokens on different devices, as the search covers just the
// primary and secondary tokens of the row's serial.
QString CsvValidator::tokenFor(const QString &propertyName) const
{
    const quint64 serial = rowSerial();
    const QList<QString> tokens =
        m_deviceDictionary->getTokenList(serial) + m_deviceDictionary->getSecondaryTokenList(serial);
    return m_propertyMapper->getTokenFromPropertyName(propertyName, tokens);
}

QList<QString> CsvValidator::validateProperties() const
{
    QList<QString> messages;
    for (auto it = m_rowProperties.cbegin(); it != m_rowProperties.cend(); ++it) {
        const QString token = tokenFor(it.key());
        if (!m_propertyMapper->isTokenSupported(token)) {
            appendOnce(messages, message(InvalidProperty, it.key()));
            continue;
        }
        // Tokens of other value types have no bounds to compare, so their values pass unchecked.
        if (m_propertyMapper->getTokenValueType(token) != PM_TYPE_RANGE)
            continue;
        const QList<QString> values = m_propertyMapper->getTokenValuesInDeviceFormat(token);
        if (values.size() < 2)
            continue;
        // The two limits may come in either order and both are allowed: "512" and "1" give 1 to
        // 512, so 512 passes and 0 fails. Signed 64-bit values keep a negative entry below the
        // lower limit instead of wrapping round.
        const qint64 a = values.at(0).toUInt();
        const qint64 b = values.at(1).toUInt();
        const qint64 lower = qMin(a, b);
        const qint64 upper = qMax(a, b);
        if (it.value() < lower || it.value() > upper)
            appendOnce(messages, message(InvalidPropertyValue, QString::number(it.value())));
    }
    return messages;
}

// The light has no parent and no pointer to it is kept, so the receiver of validLight must take it
// over.
void CsvValidator::createLight(unsigned long long serial)
{
    auto *light = new Light(nullptr);
    light->setSerialNumber(serial);
    // The uid is the serial itself, so rows naming the same fixture yield the same uid and can be
    // matched with each other.
    light->setUID(serial);
    light->setName(m_rowValues.value(KEY_NAME));
    for (auto it = m_rowProperties.cbegin(); it != m_rowProperties.cend(); ++it)
        light->setProperty(m_propertyMapper->getPropertyName(tokenFor(it.key())),
                           QString::number(quint64(it.value())));
    emit validLight(light, m_rowValues.value(KEY_IP));
}

// As with lights, the receiver takes over the object. It carries the present address, while the
// signal passes the wanted one, empty if the row gives none.
void CsvValidator::createDataSupply(unsigned long long serial)
{
    auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    // A fresh uid, unlike a light's: it does not lead to the supply already in the model, which is
    // found by its address.
    supply->setUID(m_mapModel->getUniqueID());
    supply->setSerialNumber(serial);
    supply->setIPAddress(QHostAddress(m_rowValues.value(KEY_IP)));
    supply->setName(m_rowValues.value(KEY_NAME));
    supply->setDeviceFamily(m_deviceDictionary->getDeviceName(serial));
    for (auto it = m_rowProperties.cbegin(); it != m_rowProperties.cend(); ++it)
        supply->setProperty(it.key(), QString::number(quint64(it.value())));
    supply->setPortCount(1);
    supply->setPortType(0, PORT_TYPE_NODALIC);
    emit validDataSupply(supply, m_rowValues.value(KEY_NEW_IP));
}

bool CsvValidator::isValidIpAddress(const QString &text)
{
    if (QHostAddress(text).toIPv4Address() == 0)
        return false;
    return IP_ADDRESS_REGEX.match(text).hasMatch();
}

bool CsvValidator::isValidSerialNumber(const QString &text)
{
    // Colons are optional and the digits are hexadecimal: "00:1A:2B" is read as 1A2B, or 6699.
    // Text with no digits left, or a number beyond 64 bits, fails.
    bool ok = false;
    QString(text).remove(QLatin1Char(':')).toULongLong(&ok, 16);
    return ok;
}
