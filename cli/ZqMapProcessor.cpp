/*
 * Turns an XML map of supplies and fixtures into published device texts. loadFile() and loadData()
 * both end in read(), which checks the whole document and then streams it again. Each known child
 * of the root is gathered by readRecord() and readField() into a list of fields; processRecord()
 * applies the setter registered for each, in document order, then adds metadata and publishes.
 * process() feeds the same step from a DOM. Supplies leave their addresses in m_supplyAddresses,
 * where fixtures look them up, so a supply has to come before the fixtures that name it.
 */
#include "ZqMapProcessor.h"

#include "ZqAlertEngine.h"
#include "ZqDataParser.h"
#include "dictionary/XmlMarkupBounds.h"
#include "dictionary/XmlNesting.h"

#include "dictionary/DeviceDictionary.h"
#include "dictionary/GuardedFileRead.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"

#include <QBuffer>
#include <QDomDocument>
#include <QDomElement>
#include <QDomProcessingInstruction>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// Sets name and value only; loadPropertiesMetadata() fills in the rest once the record is
// complete. A repeated name is not merged but stays as a second entry.
void appendProperty(zq_device_t *dev, const QString &name, const QString &value)
{
    zq_device_property_t property;
    property.name = name;
    property.value = value;
    dev->properties.append(property);
}

// Points the reader at the bytes through the buffer, which it reads and
// decodes a few kilobytes at a time, as the DOM parser reads them.
void openStream(const QByteArray &data, QBuffer *buffer, QXmlStreamReader *reader)
{
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    reader->setDevice(buffer);
    // Without namespace processing a prefixed name needs no declaration, and qualifiedName()
    // returns it whole, prefix included.
    reader->setNamespaceProcessing(false);
}

// Text as the DOM parser keeps it: CDATA always, other text unless it is
// blank after trimming (a no-break space and a character reference to a
// blank included).
bool keepsText(const QXmlStreamReader &reader)
{
    return reader.isCDATA() || !reader.text().trimmed().isEmpty();
}

// The one field whose child elements are kept singly. It has to match the key in the setter tables
// below, or the children would never be collected.
const QString PROPERTIES = QStringLiteral("properties");

// Text that shows nothing: white space, controls, format characters (a
// byte-order mark, a zero-width space) and the Hangul fillers. An address
// or serial number of it is none.
bool isBlank(const QString &text)
{
    // Goes by code points, not UTF-16 units, so that a character outside the basic plane is judged
    // once by its own category and not as two surrogates.
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const bool invisible = QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format
            || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0;
        if (!invisible)
            return false;
    }
    // Empty text also ends here, so a serial or address that was never set counts as blank.
    return true;
}

} // namespace

ZqMapProcessor::ZqMapProcessor()
    : m_propertyMapper(PropertyMapper::getInstance())
    , m_deviceDictionary(DeviceDictionary::getInstance())
{
    // The keys are the field elements that a record may hold. The readers consult the same tables,
    // so an element without an entry here is skipped and does not count towards the record's
    // limits.
    const QHash<QString, FieldOperation> supplyFields = {
        {QStringLiteral("n"), &ZqMapProcessor::setName},
        {QStringLiteral("sn"), &ZqMapProcessor::setSerialSupply},
        {QStringLiteral("ip"), &ZqMapProcessor::setAddrSupply},
        {QStringLiteral("mac"), &ZqMapProcessor::setMacAddr},
        {QStringLiteral("u"), &ZqMapProcessor::setUniverse},
        {QStringLiteral("vs"), &ZqMapProcessor::setVersion},
        {QStringLiteral("properties"), &ZqMapProcessor::setProperties},
    };
    // Inside a fixture, "c" is a field that holds the serial of its supply; directly under the
    // root the same tag is a supply record. The two never meet because each record type has its
    // own table.
    const QHash<QString, FieldOperation> fixtureFields = {
        {QStringLiteral("n"), &ZqMapProcessor::setName},
        {QStringLiteral("sn"), &ZqMapProcessor::setSerialFixture},
        {QStringLiteral("c"), &ZqMapProcessor::setAddrFixture},
        {QStringLiteral("properties"), &ZqMapProcessor::setProperties},
    };
    // A new record tag needs an entry in both maps: m_elements makes the readers accept it,
    // m_recordTypes gives the device its type.
    m_elements.insert(QStringLiteral("c"), supplyFields);
    m_elements.insert(QStringLiteral("l"), fixtureFields);
    m_recordTypes.insert(QStringLiteral("c"), QStringLiteral("supply"));
    m_recordTypes.insert(QStringLiteral("l"), QStringLiteral("fixture"));
}

int ZqMapProcessor::nestingDepth(const QByteArray &data, int limit)
{
    return XmlNesting::depth(data, limit);
}

// The reason is stored before finished(false) goes out, so a directly connected slot already finds
// it. The constant result lets a caller return the call itself.
bool ZqMapProcessor::fail(const QString &reason)
{
    m_errorString = reason;
    emit finished(false);
    return false;
}

bool ZqMapProcessor::loadFile(const QString &path)
{
    emit started(true);
    m_errorString.clear();
    QByteArray data;
    QString reason;
    if (!GuardedFileRead::read(path, MAX_FILE_BYTES, &data, &reason))
        return fail(reason);
    return read(data);
}

bool ZqMapProcessor::loadData(const QByteArray &data)
{
    emit started(true);
    m_errorString.clear();
    return read(data);
}

// The file is streamed twice instead of held as one DOM, which takes a
// hundred times its size: once to check it as the DOM parser would, then to
// publish its records, each read field by field.
bool ZqMapProcessor::read(const QByteArray &data)
{
    // Before any parser reads it, the depth scan's included: it expands
    // entities as it goes.
    QString bound;
    if (!XmlMarkupBounds::withinBounds(data, &bound))
        return fail(bound);
    if (nestingDepth(data, MAX_NESTING_DEPTH) > MAX_NESTING_DEPTH)
        return fail(QStringLiteral("its elements nest deeper than %1 levels").arg(MAX_NESTING_DEPTH));
    QString reason;
    // The second pass publishes as it reads, so the whole document has to pass first: an error
    // near the end would otherwise surface after earlier records had gone out.
    if (!check(data, &reason))
        return fail(reason);
    m_errorString.clear();
    QBuffer buffer;
    QXmlStreamReader stream;
    openStream(data, &buffer, &stream);
    // The first call steps onto the root, which check() has already found to be "map". Each later
    // call expects the previous child to be consumed up to its end tag, by skipCurrentElement() or
    // readRecord(); otherwise the loop would descend into that child.
    stream.readNextStartElement();
    while (stream.readNextStartElement()) {
        if (!m_elements.contains(stream.qualifiedName().toString())) {
            stream.skipCurrentElement();
            continue;
        }
        readRecord(&stream);
    }
    emit finished(true);
    return true;
}

// Accepts a document only if it is well-formed and its single top-level node is a "map" element.
// An empty reason is the success result, which is why the reason is cleared first.
bool ZqMapProcessor::check(const QByteArray &data, QString *reason)
{
    reason->clear();
    QBuffer buffer;
    QXmlStreamReader stream;
    openStream(data, &buffer, &stream);
    int depth = 0;
    int topLevel = 0;
    int doctypes = 0;
    bool rootIsElement = false;
    QString rootName;
    QString misplaced; // what the DOM parser refuses and the stream reader lets pass
    // Stopping at the first misplaced token keeps the reader's line and column on it for the
    // message below.
    while (!stream.atEnd() && misplaced.isEmpty()) {
        switch (stream.readNext()) {
        case QXmlStreamReader::DTD:
            if (rootIsElement)
                misplaced = QStringLiteral("Unexpected token");
            else if (++doctypes > 1)
                misplaced = QStringLiteral("Multiple DTD sections are not allowed");
            break;
        case QXmlStreamReader::StartElement:
            // Depth is 0 only outside the root, so just a top-level element is counted and named;
            // nested ones merely raise the depth.
            if (depth++ == 0) {
                ++topLevel;
                rootIsElement = true;
                rootName = stream.qualifiedName().toString();
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            // A comment or instruction counts only beside the root. For example, a comment
            // followed by the map element gives a topLevel of 2 and is refused, while the same
            // comment inside the map changes nothing.
            topLevel += depth == 0 ? 1 : 0;
            break;
        default:
            break;
        }
    }
    if (stream.hasError() || !misplaced.isEmpty()) {
        *reason = QStringLiteral("it is not well-formed XML (line %1, column %2: %3)")
                      .arg(stream.lineNumber())
                      .arg(stream.columnNumber())
                      .arg(misplaced.isEmpty() ? stream.errorString() : misplaced);
        return false;
    }
    if (topLevel != 1 || !rootIsElement)
        *reason = QStringLiteral("its root is not one element \"map\"");
    else if (rootName != QLatin1String("map"))
        *reason = QStringLiteral("its root element is \"%1\", not \"map\"").arg(rootName);
    return reason->isEmpty();
}

// Applies the root rules and record limits of the streaming path to a document that is already
// parsed, and hands its records to the same processRecord(). It emits finished() but not
// started().
bool ZqMapProcessor::process(QDomDocument *doc)
{
    // The XML declaration is no content; a comment or another processing
    // instruction beside the root is.
    QList<QDomNode> topLevel;
    for (QDomNode node = doc->firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isProcessingInstruction() && node.toProcessingInstruction().target() == QLatin1String("xml"))
            continue;
        topLevel.append(node);
    }
    if (topLevel.size() != 1 || !topLevel.first().isElement())
        return fail(QStringLiteral("its root is not one element \"map\""));
    const QDomElement root = topLevel.first().toElement();
    if (root.tagName() != QLatin1String("map"))
        return fail(QStringLiteral("its root element is \"%1\", not \"map\"").arg(root.tagName()));
    m_errorString.clear();

    for (QDomElement element = root.firstChildElement(); !element.isNull(); element = element.nextSiblingElement()) {
        const auto known = m_elements.constFind(element.tagName());
        if (known == m_elements.constEnd())
            continue;
        QList<Field> fields;
        int entries = 0;
        qsizetype text = 0;
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (!known->contains(child.tagName()))
                continue;
            Field field;
            field.name = child.tagName();
            // text() joins the text of all descendants, so a "properties" field already includes
            // the text of its children. Only this joined size is added to the total, and the
            // children's text is therefore counted once.
            field.text = child.text();
            ++entries;
            if (field.name == PROPERTIES) {
                for (QDomElement property = child.firstChildElement(); !property.isNull();
                     property = property.nextSiblingElement()) {
                    field.children.append({property.tagName(), property.text()});
                    // Fields and properties share one limit: a record with a name, a serial and a
                    // "properties" field of three children makes 3 + 3 = 6 entries.
                    ++entries;
                }
            }
            text += field.text.size();
            fields.append(field);
        }
        if (entries > MAX_RECORD_ENTRIES || text > MAX_RECORD_TEXT)
            refuseRecord(element.tagName(), element.lineNumber(), entries);
        else
            processRecord(element.tagName(), fields);
    }
    emit finished(true);
    return true;
}

// Expects the stream on the start tag of a record that m_elements knows, and leaves it on the
// matching end tag, as the loop in read() needs. A record that breaks a limit is refused whole,
// never cut short.
void ZqMapProcessor::readRecord(QXmlStreamReader *stream)
{
    const QString tag = stream->qualifiedName().toString();
    // Taken now because the reader's position moves on with the fields; a refusal should point to
    // where the record starts.
    const qint64 line = stream->lineNumber();
    const QHash<QString, FieldOperation> &known = m_elements[tag];
    QList<Field> fields;
    int entries = 0;
    qsizetype text = 0;
    bool within = true;
    while (stream->readNextStartElement()) {
        // Past a bound, the rest of the record is only read over.
        if (!within || !known.contains(stream->qualifiedName().toString())) {
            stream->skipCurrentElement();
            continue;
        }
        Field field;
        within = readField(stream, stream->qualifiedName() == PROPERTIES, &field, &entries, &text);
        if (within)
            fields.append(std::move(field));
    }
    if (within)
        processRecord(tag, fields);
    else
        refuseRecord(tag, line, entries);
}

// Collects one field from its start tag to its end tag. The two counters belong to the record and
// run on from field to field. Once a limit is broken nothing more is stored, but reading continues
// to the end tag so that the caller finds the stream where it expects it.
bool ZqMapProcessor::readField(QXmlStreamReader *stream, bool withChildren, Field *field, int *entries,
                               qsizetype *text)
{
    field->name = stream->qualifiedName().toString();
    bool within = ++*entries <= MAX_RECORD_ENTRIES;
    // Depth 1 is the field itself and depth 2 a direct child. With a "properties" field that holds
    // one DMX_OFFSET of 0, the child's start tag raises depth to 2 and adds an entry, and "0" goes
    // both to the field's text and to that child.
    for (int depth = 1; depth > 0 && !stream->atEnd();) {
        switch (stream->readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth == 2 && withChildren && within) {
                within = ++*entries <= MAX_RECORD_ENTRIES;
                if (within)
                    field->children.append({stream->qualifiedName().toString(), QString()});
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!within || !keepsText(*stream))
                break;
            *text += stream->text().size();
            within = *text <= MAX_RECORD_TEXT;
            if (!within)
                break;
            // Appended rather than assigned, since the reader may deliver one stretch of text in
            // several pieces, and child elements split it further.
            field->text += stream->text();
            // The list cannot be empty here: the limit still holds, so the start tag at depth 2
            // has added its child. Text nested deeper goes to the same child.
            if (depth >= 2 && withChildren)
                field->children.last().second += stream->text();
            break;
        default:
            break;
        }
    }
    return within;
}

// Called only after a limit was broken. If the entry count is within its bound, the text size must
// be the cause.
void ZqMapProcessor::refuseRecord(const QString &tag, qint64 line, int entries)
{
    const QString reason = entries > MAX_RECORD_ENTRIES
        ? QStringLiteral("it holds more than %1 fields and properties").arg(MAX_RECORD_ENTRIES)
        : QStringLiteral("its fields hold more than %1 characters of text").arg(MAX_RECORD_TEXT);
    emit recordRefused(m_recordTypes.value(tag), line, reason);
}

// Builds one device from its fields. Setters run in document order, so a repeated name element
// overwrites the earlier one, whereas repeated properties add up.
void ZqMapProcessor::processRecord(const QString &tag, const QList<Field> &fields)
{
    const auto operations = m_elements.constFind(tag);
    if (operations == m_elements.constEnd())
        return;
    zq_device_t dev;
    dev.type = m_recordTypes.value(tag);
    for (const Field &field : fields) {
        const auto operation = operations->constFind(field.name);
        if (operation != operations->constEnd())
            (*operation)(this, field, &dev, &m_supplyAddresses);
    }
    // This also drops a fixture whose supply was not known when its field was read, since its
    // address is then still empty.
    if (isBlank(dev.serial) || isBlank(dev.address))
        return;
    loadPropertiesMetadata(&dev);
    ZqAlertEngine::setOffline(&dev);
    emit publish(ZqDataParser::deviceToString(QString(), &dev));
}

// The second set holds the serials in upper case because setSerialFixture() compares them with
// upper-case hexadecimal digits. An empty serial is left out, as no piece of a number could match
// it.
void ZqMapProcessor::SupplyAddresses::insert(const QString &serial, const QString &address)
{
    addresses.insert(serial, address);
    if (!serial.isEmpty())
        upperSerials.insert(serial.toUpper());
}

void ZqMapProcessor::setName(const Field &field, zq_device_t *dev, SupplyAddresses *)
{
    dev->name = field.text;
}

// Serial and address may come in either order. Whichever is read second completes the pair: this
// setter if the address is already there, setAddrSupply() otherwise.
void ZqMapProcessor::setSerialSupply(const Field &field, zq_device_t *dev, SupplyAddresses *supplies)
{
    dev->serial = field.text;
    if (dev->type == QLatin1String("supply") && !dev->address.isEmpty())
        supplies->insert(dev->serial, dev->address);
}

void ZqMapProcessor::setAddrSupply(const Field &field, zq_device_t *dev, SupplyAddresses *supplies)
{
    dev->address = field.text;
    if (!dev->address.isEmpty())
        supplies->insert(dev->serial, dev->address);
}

void ZqMapProcessor::setMacAddr(const Field &field, zq_device_t *dev, SupplyAddresses *)
{
    appendProperty(dev, QStringLiteral("mac"), field.text);
}

void ZqMapProcessor::setUniverse(const Field &field, zq_device_t *dev, SupplyAddresses *)
{
    appendProperty(dev, QStringLiteral("universe"), field.text);
}

// Splits the version text into manufacturer, type and firmware version. Missing parts leave out
// their properties, and parts after the fourth are ignored.
void ZqMapProcessor::setVersion(const Field &field, zq_device_t *dev, SupplyAddresses *)
{
    QString text = field.text.simplified();
    text.remove(QLatin1Char('\n'));
    // Matches a colon together with the one character before it. "A1 :B2 :C3 :4" gives A1, B2, C3
    // and 4, and so the firmware version "C3 V4".
    static const QRegularExpression separator(QStringLiteral(".[:]"));
    const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    if (parts.size() > 0)
        appendProperty(dev, QStringLiteral("manufacturer"), parts.at(0));
    if (parts.size() > 1)
        appendProperty(dev, QStringLiteral("type"), parts.at(1));
    if (parts.size() > 3)
        appendProperty(dev, QStringLiteral("firmware-version"), parts.at(2) + QStringLiteral(" V") + parts.at(3));
    else if (parts.size() > 2)
        appendProperty(dev, QStringLiteral("firmware-version"), parts.at(2));
}

void ZqMapProcessor::setProperties(const Field &field, zq_device_t *dev, SupplyAddresses *)
{
    for (const auto &[name, text] : field.children) {
        QString value = text;
        if (name == QLatin1String("DMX_OFFSET")) {
            bool ok = false;
            const qint64 offset = value.toLongLong(&ok, 10);
            // Moves the offset from counting at 0 to counting at 1: "0" becomes "1" and "511"
            // becomes "512". Text that is no number, negative or beyond 32 bits is passed on as it
            // stands.
            if (ok && offset >= 0 && offset <= 0xFFFFFFFFll)
                value = QString::number(offset + 1);
        }
        appendProperty(dev, name, value);
    }
}

// Formats the fixture's decimal serial according to its device type. The type comes from the
// number itself unless a known supply serial occurs within its hexadecimal form.
void ZqMapProcessor::setSerialFixture(const Field &field, zq_device_t *dev, SupplyAddresses *supplies)
{
    bool ok = false;
    const quint64 number = field.text.toULongLong(&ok, 10);
    if (!ok) {
        // Not blank, so processRecord() can still publish a fixture whose serial does not parse.
        dev->serial = QStringLiteral("FFFFFFFF");
        return;
    }
    DeviceEntryTypes::DeviceType type = m_deviceDictionary->getDeviceType(number);
    // A supply serial that occurs in the fixture's is one of the hexadecimal
    // number's few substrings (at most 16 digits): each is looked up.
    const QString hex = QString::number(number, 16).toUpper();
    // At most 16 * 17 / 2 = 136 lookups, however many supplies there are. The last match wins:
    // 43981 is ABCD, so with supplies AB and ABC the longer one decides, and with AB and CD the
    // later one, CD.
    for (qsizetype from = 0; from < hex.size(); ++from) {
        for (qsizetype length = 1; from + length <= hex.size(); ++length) {
            const QString key = hex.mid(from, length);
            if (supplies->upperSerials.contains(key))
                type = m_deviceDictionary->getDeviceType(ZQUtilities::serialNumberToInt(key));
        }
    }
    const bool flag = m_deviceDictionary->isEthernetDevice(type) || m_deviceDictionary->isPowerDataSupply(type);
    QString serial = ZQUtilities::serialNumberToStringByDeviceType(number, flag);
    if (serial.contains(QLatin1Char(':'))) {
        serial.remove(QLatin1Char(':'));
    } else if (serial.contains(QLatin1Char('.'))) {
        serial.replace(QLatin1Char('.'), QLatin1Char('-'));
        const int firstDash = serial.indexOf(QLatin1Char('-'));
        // Sets a second dash two characters after the first: "12.3456" becomes "12-3456" and then
        // "12-34-56".
        serial.insert(firstDash + 3, QLatin1Char('-'));
    }
    dev->serial = serial;
}

// An unknown supply serial leaves the address as it was.
void ZqMapProcessor::setAddrFixture(const Field &field, zq_device_t *dev, SupplyAddresses *supplies)
{
    const QString supplySerial = field.text;
    if (supplies->contains(supplySerial))
        dev->address = supplies->value(supplySerial);
}

// Fills in the properties in two layers: the mapper's general data by property name, then the
// dictionary's data for this very device, which replaces the general data only where it has
// something to say.
void ZqMapProcessor::loadPropertiesMetadata(zq_device_t *dev)
{
    const quint64 number = ZQUtilities::serialNumberToInt(dev->serial);
    QList<QString> tokens;
    if (number != 0) {
        tokens = m_deviceDictionary->getTokenList(number);
        tokens += m_deviceDictionary->getSecondaryTokenList(number);
        tokens += m_deviceDictionary->getStaticTokenList(number);
    }
    for (zq_device_property_t &property : dev->properties) {
        // Renaming comes first because the lookups that follow go by property name, while the file
        // may give a token.
        if (m_propertyMapper->isTokenSupported(property.name))
            property.name = m_propertyMapper->getPropertyName(property.name);
        if (m_propertyMapper->isPropertySupported(property.name)) {
            property.description = m_propertyMapper->getPropertyDescription(property.name);
            property.type = m_propertyMapper->getPropertyValueType(property.name);
            property.category =
                QStringList(m_propertyMapper->getPropertyValueCategory(property.name)).join(QLatin1Char(','));
            property.access = m_propertyMapper->getPropertyValueAccess(property.name);
            property.validValues.clear();
            const auto values = m_propertyMapper->getPropertyValues(property.name);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                property.validValues.insert(it.key(), it.value());
        }
        // Without a serial number the dictionary has no device to look up, so the mapper's data
        // stands.
        if (number == 0)
            continue;
        // The dictionary is asked by token, so the name is turned back into one, chosen with the
        // help of this device's own token lists.
        const QString token = m_propertyMapper->getTokenFromPropertyName(property.name, tokens);
        const QStringList categories = m_deviceDictionary->getCategories(number, token);
        if (!categories.isEmpty())
            property.category = categories.join(QLatin1Char(','));
        const QString type = m_deviceDictionary->getType(number, token);
        if (!type.isEmpty())
            property.type = type;
        const int access = static_cast<int>(m_deviceDictionary->getAccessCode(number, token));
        // A negative code leaves the access found by the mapper.
        if (access >= 0)
            property.access = access;
        const auto values = m_deviceDictionary->getValidValues(number, token);
        if (!values.isEmpty()) {
            // The device's own values replace the general ones; merging would keep values that the
            // dictionary does not list for it.
            property.validValues.clear();
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                property.validValues.insert(it.key(), it.value());
        }
    }
}
