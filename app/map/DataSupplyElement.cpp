/*
 * Turns a supply into map file XML and back. Writing goes through MapFileWriter with the short tag
 * names; reading looks each child's tag up in s_parseMap, which also knows the long names, and
 * switches on the resulting number. DOM input is first converted to a MapFileTree, so both load
 * overloads share one reader. Port lists and properties have readers of their own: the port reader
 * sets the number of ports, fills them by position and then rebuilds the number-to-index table, in
 * that order.
 */
#include "DataSupply.h"

#include "MapElementForm.h"
#include "MapFileNode.h"
#include "MapFileWriter.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"

#include <QHostAddress>

#include <algorithm>

// The supply's "c" element of the map file.

namespace {

constexpr quint16 kNodalicStartCode = 0xFFF0;
// Clears bit 2 and everything above bit 15: flags 0x10007 are saved as 0x0003.
constexpr quint32 kSavedFlagMask = 0xFFFB; // low 16 bits without the post-sync flag

// Port flags: decimal as written; a text that is hexadecimal but not
// decimal (older files wrote hexadecimal) is read in base 16.
quint32 readPortFlags(QStringView text)
{
    bool ok = false;
    // Decimal has to be tried first, since writeElement writes decimal and "10" is valid in both
    // bases: it gives 10, not 16. "FFF0" fails here and gives 65520 in the second try.
    qulonglong value = text.toULongLong(&ok, 10);
    if (!ok)
        value = text.toULongLong(&ok, 16);
    // Text that neither base can read, empty text included, gives 0. So does a value over 32 bits,
    // which is dropped, not truncated: 4294967296 gives 0, not its low bits.
    return ok && value <= 0xFFFFFFFFull ? quint32(value) : 0;
}

// The numbers do not reach the file, which holds tag names, so they only have to be distinct. A
// new tag needs a value here, its spellings in initParseMap and a case in the reader for its
// level.
enum SupplyTag {
    TagType = 1,
    TagSupply = 2,
    TagName = 3,
    TagSelf = 4,
    TagLight = 5,
    TagMissing = 6,
    TagSerial = 7,
    TagUniverse = 8,
    TagIp = 9,
    TagMac = 10,
    TagDmxBufferSize = 11,
    TagVersion = 12,
    TagVersionString = 13,
    TagFamily = 14,
    TagPortList = 15,
    TagPort = 16,
    TagPortNumber = 17,
    TagPortType = 18,
    TagPortFlags = 19,
    TagProperties = 20
};

} // namespace

// Filled during static initialisation, so a supply must not be loaded from the initialiser of a
// static object in another source file, where the order is not fixed.
const QHash<QString, int> DataSupply::s_parseMap = DataSupply::initParseMap();

// Short and long spellings share one number, so files using either form read alike. One map serves
// both the supply level and the port level; each switch ignores tags that belong to the other.
QHash<QString, int> DataSupply::initParseMap()
{
    return {{QStringLiteral("t"), TagType},
            {QStringLiteral("type"), TagType},
            {QStringLiteral("c"), TagSupply},
            {QStringLiteral("DataSupply"), TagSupply},
            {QStringLiteral("n"), TagName},
            {QStringLiteral("name"), TagName},
            {QStringLiteral("s"), TagSelf},
            {QStringLiteral("self"), TagSelf},
            {QStringLiteral("l"), TagLight},
            {QStringLiteral("light"), TagLight},
            {QStringLiteral("m"), TagMissing},
            {QStringLiteral("missing"), TagMissing},
            {QStringLiteral("sn"), TagSerial},
            {QStringLiteral("serialnumber"), TagSerial},
            {QStringLiteral("u"), TagUniverse},
            {QStringLiteral("universenumber"), TagUniverse},
            {QStringLiteral("ip"), TagIp},
            {QStringLiteral("ipaddress"), TagIp},
            {QStringLiteral("mac"), TagMac},
            {QStringLiteral("macaddress"), TagMac},
            {QStringLiteral("d"), TagDmxBufferSize},
            {QStringLiteral("dmxbuffersize"), TagDmxBufferSize},
            {QStringLiteral("v"), TagVersion},
            {QStringLiteral("version"), TagVersion},
            {QStringLiteral("vs"), TagVersionString},
            {QStringLiteral("versionstring"), TagVersionString},
            {QStringLiteral("family"), TagFamily},
            {QStringLiteral("pl"), TagPortList},
            {QStringLiteral("portlist"), TagPortList},
            {QStringLiteral("p"), TagPort},
            {QStringLiteral("port"), TagPort},
            {QStringLiteral("pn"), TagPortNumber},
            {QStringLiteral("portnum"), TagPortNumber},
            {QStringLiteral("pt"), TagPortType},
            {QStringLiteral("porttype"), TagPortType},
            {QStringLiteral("pf"), TagPortFlags},
            {QStringLiteral("portflags"), TagPortFlags},
            {QStringLiteral("properties"), TagProperties}};
}

QDomElement DataSupply::getDomElement(QDomDocument doc) const
{
    // doc is passed by value, but QDomDocument copies share one document, so the element belongs
    // to the caller's document.
    MapFileWriter writer(doc);
    writeElement(writer);
    return writer.element();
}

// Each open needs its close, or later entries land inside the wrong element. The missing flag and
// the ports' start codes are not written; the latter are derived from the port type on reading.
void DataSupply::writeElement(MapFileWriter &writer) const
{
    writer.open(QLatin1String("c"));
    writer.number(QLatin1String("t"), int(m_type));
    writer.hex(QLatin1String("s"), m_uid);
    writer.text(QLatin1String("n"), m_name);
    writer.hex(QLatin1String("sn"), m_serialNumber);
    writer.text(QLatin1String("ip"), getIPAddress());
    // Upper case is applied only on writing; m_mac itself keeps the case it was given.
    writer.text(QLatin1String("mac"), m_mac.toUpper());
    writer.number(QLatin1String("u"), m_universe);
    writer.number(QLatin1String("d"), m_dmxBufSize);
    writer.number(QLatin1String("v"), m_version);
    writer.text(QLatin1String("vs"), m_versionString);
    writer.text(QLatin1String("family"), m_deviceFamily);

    writer.open(QLatin1String("pl"));
    // Written in index order, because parsePorts matches entries to ports by position and not by
    // port number.
    for (const auto &port : m_ports) {
        writer.open(QLatin1String("p"));
        writer.number(QLatin1String("pn"), port->number);
        writer.number(QLatin1String("pt"), port->type);
        writer.number(QLatin1String("pf"), port->flags & kSavedFlagMask);
        writer.close();
    }
    writer.close();

    for (quint64 uid : m_lightUids)
        writer.hex(QLatin1String("l"), uid);

    MapElementForm::writeProperties(writer, *m_propertyMapper, MapElementForm::tokenList(*m_dictionary, m_serialNumber),
                                    m_properties);
    writer.close();
}

void DataSupply::load(QDomElement *element)
{
    // A null pointer or null element leaves the supply unchanged and emits nothing. The temporary
    // tree lives until the called load returns, so its nodes stay valid throughout.
    if (element && !element->isNull())
        load(MapFileTree::fromDom(*element).root());
}

// Overwrites only the fields the element contains and leaves the rest as they were. A repeated
// single-value tag takes its last value, while light uids accumulate and a repeated property keeps
// its first value.
void DataSupply::load(const MapFileNode &element)
{
    for (const MapFileNode &node : element.children()) {
        const int id = node.tag(s_parseMap);
        const QStringView value = node.firstChildValue();
        switch (id) {
        case TagType:
            m_type = DataSupplyTypeEnum(MapElementForm::readInt(value, 0));
            break;
        case TagName:
            m_name = value.toString();
            break;
        case TagSelf:
            m_uid = MapElementForm::readHex64(value, 0xFFFFFFFFu);
            break;
        case TagLight: {
            bool ok = false;
            const quint64 uid = value.toULongLong(&ok, 16);
            // An unreadable uid is skipped instead of being replaced by a default, so it adds no
            // entry to the list.
            if (ok) {
                m_lightUids.append(uid);
                m_lightPtrsValid = false;
            }
            break;
        }
        case TagMissing: {
            bool ok = false;
            const int missing = value.toInt(&ok, 10);
            // Only a readable zero means present: "0" gives false, while "1", an empty tag or
            // unreadable text gives true.
            m_missing = !ok || missing != 0;
            break;
        }
        case TagSerial:
            m_serialNumber = MapElementForm::readHex64(value, 0xFFFFFFFFu);
            break;
        case TagUniverse: {
            bool ok = false;
            const uint universe = value.toUInt(&ok, 10);
            m_universe = ok ? universe : 0;
            break;
        }
        case TagIp: {
            QHostAddress address;
            if (!address.setAddress(value.toString()))
                address = QHostAddress(QStringLiteral("10.0.0.0"));
            setIPAddress(address);
            break;
        }
        case TagMac:
            m_mac = QStringLiteral("00:00:00:00:00:00");
            // Only the number of parts is checked: five or seven parts leave the zero address, and
            // six are kept as written.
            if (value.split(QLatin1Char(':')).size() == 6)
                m_mac = value.toString();
            break;
        case TagDmxBufferSize:
            // The size setDMXBufSize grew, read back as it was written (the
            // ports keep their own frame buffers); only a size that is no
            // size at all, zero or negative, is raised to 1.
            m_dmxBufSize = std::max(1, MapElementForm::readInt(value, PortBufferSize));
            break;
        case TagVersion:
            m_version = quint16(MapElementForm::readInt(value, 1));
            break;
        case TagVersionString:
            m_versionString = value.toString();
            break;
        case TagFamily:
            m_deviceFamily = value.toString();
            break;
        case TagPortList:
            readPortListElement(node);
            break;
        case TagProperties:
            readPropertiesElement(node);
            break;
        default: // unknown tags, the supply tag and port fields at this level
            break;
        }
    }
    // Sent once, after the loop, so receivers see the finished state and the uid just loaded
    // rather than the former one.
    emit updatedDataSupply(m_uid);
}

// Takes the nodes only as a way to their parent: the whole child list of the first node's parent
// is converted, even if nodes holds fewer entries. An empty list changes nothing.
void DataSupply::parsePortList(QDomNodeList nodes)
{
    if (nodes.isEmpty()) {
        parsePorts(MapFileNode::Range());
        return;
    }
    // The list is the child list of a port list element.
    const MapFileTree tree = MapFileTree::fromDomChildren(nodes.at(0).parentNode());
    parsePorts(tree.top());
}

// Fills the ports that exist and neither adds nor removes any. It does not touch m_redirect
// either, so a caller that changes numbers has to run buildPortRedirect afterwards, as
// readPortListElement does.
void DataSupply::parsePorts(const MapFileNode::Range &nodes)
{
    // The smaller count bounds both the nodes and m_ports[i]: five entries for three ports fill
    // three, and two entries leave the third port alone.
    const int count = std::min<int>(nodes.size(), int(m_ports.size()));
    auto it = nodes.begin();
    for (int i = 0; i < count; ++i, ++it) {
        const MapFileNode &node = *it;
        // A foreign tag still uses up its position: for port, other, port the entries go to
        // indexes 0 and 2, and port 1 keeps its values.
        if (node.tag(s_parseMap) != TagPort)
            continue;
        Port &port = *m_ports[size_t(i)];
        for (const MapFileNode &child : node.children()) {
            const QStringView value = child.firstChildValue();
            bool ok = false;
            switch (child.tag(s_parseMap)) {
            case TagPortNumber: {
                const int number = value.toInt(&ok, 10);
                // Keeps the low byte and avoids 0, as port numbers start at 1: 300 gives 44, while
                // 0, 256 and unreadable text give 1.
                port.number = ok && (number & 0xFF) != 0 ? quint8(number & 0xFF) : 1;
                break;
            }
            case TagPortType: {
                const int type = value.toInt(&ok, 10);
                if (ok && (type & 0xFF) != 0) {
                    port.type = quint8(type & 0xFF);
                    // The start code is set with the type because the file does not hold it: type
                    // 3 gets 0xFFF0, other types get 0.
                    port.startCode = port.type == PORT_TYPE_NODALIC ? kNodalicStartCode : 0;
                } else {
                    // An unreadable type, or one whose low byte is 0, falls back to type 1. The
                    // start code is reset too, or a port that was type 3 before would keep 0xFFF0.
                    port.type = 1;
                    port.startCode = 0;
                }
                break;
            }
            case TagPortFlags:
                port.flags = readPortFlags(value);
                break;
            default:
                break;
            }
        }
    }
}
// The ports as listed, at most MaxPorts of them.
void DataSupply::readPortListElement(const MapFileNode &node)
{
    const MapFileNode::Range nodes = node.children();
    int count = nodes.size();
    // The cut must precede the quint8 cast below, where 256 entries would become 0 ports.
    if (count > MaxPorts) {
        const QString text = tr("Port list of %1 entries cut to %2 ports").arg(count).arg(MaxPorts);
        // Reading runs in the constructor, before anyone listens:
        // the model hears it when it takes the supply.
        if (!m_map)
            m_loadMessages.append(text);
        emit msg(text);
        count = MaxPorts;
    }
    // The ports must exist before parsePorts runs, since it fills only those present. Every child
    // counts here, foreign tags included, which keeps positions and indexes in step.
    if (count != getPortCount())
        setPortCount(quint8(count));
    parsePorts(nodes);
    // Last, because the table is built from the port numbers that parsePorts has just stored.
    buildPortRedirect();
}

// Properties as the file names them by token; a name already read keeps
// its value.
void DataSupply::readPropertiesElement(const MapFileNode &node)
{
    for (const MapFileNode &child : node.children()) {
        const QString &token = child.name();
        // Catches a token spelled like a name already held, before the mapper is asked.
        if (m_properties.contains(token))
            continue;
        const QString name = m_propertyMapper->getPropertyName(token);
        // Different tokens can lead to the same name, so the mapped name is checked as well; the
        // first entry wins.
        if (m_properties.contains(name))
            continue;
        // Stored in the user format, so getProperty returns the converted value and not the raw
        // text of the file.
        m_properties.insert(name, m_propertyMapper->toPropertyUserFormat(name, child.firstChildValue().toString()));
    }
}
