#include "Light.h"

#include "MapElementForm.h"
#include "MapFileNode.h"
#include "MapFileWriter.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/PropertyNames.h"

#include <QDebug>

#include <charconv>

// The light's "l" element of the map file.

namespace {

const QString kUnknownDevice = QStringLiteral("Unknown Device");

QString hexText(quint64 value)
{
    return QString::number(value, 16).toUpper();
}

QString signedHexText(int value)
{
    const qint64 v = value;
    return v < 0 ? QStringLiteral("-") + hexText(quint64(-v)) : hexText(quint64(v));
}

QString fixedText(double value)
{
    return QString::number(value, 'f', 6).toUpper();
}

// The fixed form the writer gives ("-12.500000") is read directly; any
// other text as QString reads it.
double readDouble(QStringView text)
{
    char digits[48];
    const qsizetype n = text.size();
    bool fixed = n > 0 && n < qsizetype(sizeof digits);
    int points = 0;
    for (qsizetype i = 0; i < n && fixed; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == '.')
            ++points;
        else if (!(c >= '0' && c <= '9') && !(c == '-' && i == 0))
            fixed = false;
        digits[i] = char(c);
    }
    if (fixed && points == 1 && digits[n - 1] != '.' && digits[text.startsWith(QLatin1Char('-')) ? 1 : 0] != '.') {
        double value = 0;
        const auto result = std::from_chars(digits, digits + n, value);
        if (result.ec == std::errc() && result.ptr == digits + n)
            return value;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

enum LightTag {
    TagLight = 1,
    TagName = 2,
    TagSupply = 3,
    TagFixtureCode = 4,
    TagFixture = 5,
    TagSelf = 6,
    TagPortNumber = 7,
    TagLightNumber = 8,
    TagX = 9,
    TagY = 10,
    TagZ = 11,
    TagQ0 = 12,
    TagQ1 = 13,
    TagQ2 = 14,
    TagQ3 = 15,
    TagChannel = 16,
    TagSerial = 17,
    TagProfileId = 21,
    TagIoMode = 22,
    TagProperties = 26,
    TagAdditionalData = 27,
    TagNodeId = 28
};

// The geometry member a position or rotation tag reads into.
double Geometry::*geometryField(int tag)
{
    switch (tag) {
    case TagX:
        return &Geometry::x;
    case TagY:
        return &Geometry::y;
    case TagZ:
        return &Geometry::z;
    case TagQ0:
        return &Geometry::q0;
    case TagQ1:
        return &Geometry::q1;
    case TagQ2:
        return &Geometry::q2;
    default:
        return &Geometry::q3;
    }
}

} // namespace

const QHash<QString, int> Light::s_parseMap = Light::initParseMap();

QHash<QString, int> Light::initParseMap()
{
    return {{QStringLiteral("l"), TagLight},
            {QStringLiteral("light"), TagLight},
            {QStringLiteral("n"), TagName},
            {QStringLiteral("name"), TagName},
            {QStringLiteral("c"), TagSupply},
            {QStringLiteral("DataSupply"), TagSupply},
            {QStringLiteral("fc"), TagFixtureCode},
            {QStringLiteral("fixturecode"), TagFixtureCode},
            {QStringLiteral("f"), TagFixture},
            {QStringLiteral("fixture"), TagFixture},
            {QStringLiteral("s"), TagSelf},
            {QStringLiteral("self"), TagSelf},
            {QStringLiteral("pn"), TagPortNumber},
            {QStringLiteral("ln"), TagLightNumber},
            {QStringLiteral("lightnumber"), TagLightNumber},
            {QStringLiteral("x"), TagX},
            {QStringLiteral("y"), TagY},
            {QStringLiteral("z"), TagZ},
            {QStringLiteral("q0"), TagQ0},
            {QStringLiteral("q1"), TagQ1},
            {QStringLiteral("q2"), TagQ2},
            {QStringLiteral("q3"), TagQ3},
            {QStringLiteral("ch"), TagChannel},
            {QStringLiteral("channel"), TagChannel},
            {QStringLiteral("sn"), TagSerial},
            {QStringLiteral("tintlockprofileid"), TagProfileId},
            {QStringLiteral("tintlockiomode"), TagIoMode},
            {QStringLiteral("properties"), TagProperties},
            {QStringLiteral("additional_data"), TagAdditionalData},
            {QStringLiteral("node_id"), TagNodeId}};
}

QDomElement Light::getDomElement(QDomDocument doc) const
{
    MapFileWriter writer(doc);
    writeElement(writer);
    return writer.element();
}

void Light::writeElement(MapFileWriter &writer) const
{
    writer.open(QLatin1String("l"));
    writer.hex(QLatin1String("s"), m_uid);
    writer.text(QLatin1String("n"), m_name);
    writer.number(QLatin1String("pn"), m_portNumber);
    writer.number(QLatin1String("ln"), m_lightNumber);
    writer.hex(QLatin1String("f"), m_fixtureUid);
    writer.hex(QLatin1String("c"), m_supplyUid);
    writer.text(QLatin1String("fc"), signedHexText(m_fixtureCode));
    writer.text(QLatin1String("x"), fixedText(m_geometry.x));
    writer.text(QLatin1String("y"), fixedText(m_geometry.y));
    writer.text(QLatin1String("z"), fixedText(m_geometry.z));
    writer.text(QLatin1String("q0"), fixedText(m_geometry.q0));
    writer.text(QLatin1String("q1"), fixedText(m_geometry.q1));
    writer.text(QLatin1String("q2"), fixedText(m_geometry.q2));
    writer.text(QLatin1String("q3"), fixedText(m_geometry.q3));
    writer.number(QLatin1String("ch"), m_channel);
    writer.text(QLatin1String("sn"), QString::number(m_serialNumber));
    writer.number(QLatin1String("tintlockprofileid"), m_profileId);
    writer.number(QLatin1String("tintlockiomode"), m_tintlockIoMode);

    QStringList tokens = MapElementForm::tokenList(*m_dictionary, m_serialNumber);
    if (!tokens.contains(QStringLiteral("LED_CHEMISTRY")))
        tokens.append(QStringLiteral("LED_CHEMISTRY"));
    MapElementForm::writeProperties(writer, *m_propertyMapper, tokens, m_properties);

    // A key that is no XML name (a text or comment node read as an entry:
    // "#text") would make the whole file unreadable: such entries are left out.
    writer.open(QLatin1String("additional_data"));
    for (auto it = m_additionalData.constBegin(); it != m_additionalData.constEnd(); ++it) {
        if (MapFileWriter::isElementName(it.key()))
            writer.text(it.key(), it.value());
    }
    writer.close();
    writer.close();
}

void Light::load(QDomElement *element)
{
    if (element && !element->isNull())
        load(MapFileTree::fromDom(*element).root());
}

void Light::load(const MapFileNode &element)
{
    for (const MapFileNode &node : element.children()) {
        const int id = node.tag(s_parseMap);
        if (id == 0)
            continue;
        const QStringView value = node.firstChildValue();
        switch (id) {
        case TagName:
            m_name = value.toString();
            break;
        case TagSupply:
        case TagFixture:
        case TagSelf: {
            quint64 &uid = id == TagSupply ? m_supplyUid : id == TagFixture ? m_fixtureUid : m_uid;
            uid = MapElementForm::readHex64(value, 0xFFFFFFFFu);
            break;
        }
        case TagFixtureCode: {
            bool ok = false;
            const int code = value.toInt(&ok, 16);
            m_fixtureCode = ok ? code : -1;
            break;
        }
        case TagPortNumber:
            m_portNumber = quint8(MapElementForm::readInt(value, 0) & 0xFF);
            break;
        case TagLightNumber:
            m_lightNumber = MapElementForm::toUnsigned32(value);
            break;
        case TagX:
        case TagY:
        case TagZ:
        case TagQ0:
        case TagQ1:
        case TagQ2:
        case TagQ3:
            m_geometry.*geometryField(id) = readDouble(value);
            break;
        case TagChannel:
            m_channel = MapElementForm::readInt(value, 0);
            // -1: saved before its address was read; it still has none.
            if (m_channel >= 0)
                m_properties.insert(PROPERTY_DMX_ADDRESS, QString::number(qint64(m_channel) + 1));
            break;
        case TagSerial: {
            bool ok = false;
            const quint64 serial = value.toULongLong(&ok, 10);
            m_serialNumber = ok ? serial : 4294967295u;
            break;
        }
        case TagProfileId:
        case TagIoMode:
            (id == TagProfileId ? m_profileId : m_tintlockIoMode) = MapElementForm::readInt(value, 0);
            break;
        case TagProperties:
            readPropertiesElement(node);
            break;
        case TagAdditionalData:
            readAdditionalDataElement(node);
            break;
        default: // the light tag itself and "node_id"
            break;
        }
    }

    recomputeLightConfiguration();
    const QString chemistry =
        m_propertyMapper->toTokenUserFormat(QStringLiteral("LED_CHEMISTRY"), QString::number(m_ledChemistry));
    const QString prefix = m_dictionary->getSecondaryDeviceName(m_serialNumber, chemistry);
    if (prefix.compare(kUnknownDevice, Qt::CaseInsensitive) != 0) {
        m_namePrefix = prefix;
        notifyUpdated();
    }
    notifyUpdated();
}

// Properties as the file names them by token; the DMX offset is the
// channel's and a name already read keeps its value.
void Light::readPropertiesElement(const MapFileNode &node)
{
    m_properties.reserve(m_properties.size() + node.children().size());
    for (const MapFileNode &child : node.children()) {
        const QString &token = child.name();
        const QString name = m_propertyMapper->getPropertyName(token);
        if (m_properties.contains(name) || token.contains(QStringLiteral("DMX_OFFSET")))
            continue;
        const QString raw = child.firstChildValue().toString();
        m_properties.insert(
            name, name == PROPERTY_FIRMWARE_VERSION ? raw : m_propertyMapper->toPropertyUserFormat(name, raw));
        processProperties(name);
    }
}

void Light::readAdditionalDataElement(const MapFileNode &node)
{
    for (const MapFileNode &child : node.children()) {
        const QString &key = child.name();
        const QString data = child.firstChildValue().toString();
        qDebug() << "Reading" << key << data;
        m_additionalData.insert(key, data);
    }
}
