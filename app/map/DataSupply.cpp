/*
 * Turns the colours of a set of map lights into per-port channel buffers and sends them out as
 * signals or records them to a file. Lights are held by uid and looked up in the model given to
 * setMap(); the pointers found are cached until the list or the model changes. updateLights()
 * clears the buffers, lets each light write its channels, then records or emits the frame. What is
 * emitted depends on the protocol version, the port types and the lengths set by shrinkBuffers().
 * Changing certain properties also moves the lights' channels.
 */
#include "DataSupply.h"

#include "Light.h"
#include "MapModel.h"
#include "dictionary/CheckedSave.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/FirmwareVersionText.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"
#include "dictionary/PropertyNames.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

const QString k16Bit = QStringLiteral("16 bit");
const QString k8Bit = QStringLiteral("8 bit");
const QString k3In4Out = QStringLiteral("3-Ch In/4-Ch Out");
const QString k4InOut = QStringLiteral("4-Ch In/Out");
const QString kUsbAddress = QStringLiteral("USB_Device");
const QString kNoAddress = QStringLiteral("0.0.0.0");

constexpr quint32 kFrameFileMagic = 0xBEEBFEEDu;
constexpr quint32 kFrameFileMarker = 0xDEADBEEFu;
constexpr quint16 kNodalicStartCode = 0xFFF0;
constexpr quint32 kBroadcastUniverse = 0xFFFFFFFFu;

bool sameName(const QString &a, const QString &b)
{
    // Property names and values are compared without regard to case.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Decimal number, 0 when the text is not one.
qint64 toDecimal(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

DataSupply::DataSupply(DataSupplyTypeEnum type, QDomElement *element)
    : m_type(type)
    , m_name(QStringLiteral("New DataSupply"))
    , m_ip(QHostAddress(kNoAddress))
    , m_mac(QStringLiteral("FF:FF:FF:FF:FF:FF"))
    , m_networkAdapter(kNoAddress)
    , m_propertyMapper(PropertyMapper::getInstance())
    , m_dictionary(DeviceDictionary::getInstance())
{
    // One port, numbered 1, exists before an element is loaded, so the object is usable without
    // one.
    setPortCount(1);
    if (element)
        load(element);
}

DataSupply::~DataSupply() = default;

bool DataSupply::operator<(DataSupply &other)
{
    return m_discoveryIndex < other.m_discoveryIndex;
}

bool DataSupply::setMap(MapModel *model)
{
    if (!model)
        return false;
    // A second model (or the same one again) takes over the relays.
    if (m_map)
        disconnect(this, nullptr, m_map, nullptr);
    // Signals are relayed through the model, so its listeners need not connect to each supply.
    m_map = model;
    connect(this, &DataSupply::updatedDataSupply, model, &MapModel::updatedDataSupply);
    connect(this, &DataSupply::updatedLightProperty, model, &MapModel::updatedLightProperty);
    connect(this, &DataSupply::signalSendDmxFrame, model, &MapModel::signalSendDmxFrame);
    connect(this, &DataSupply::signalSendPortOut, model, &MapModel::signalSendPortOut);
    connect(this, &DataSupply::signalSendBufferByUSBPortIndex, model, &MapModel::signalSendBufferByUSBPortIndex);
    connect(this, &DataSupply::msg, model, &MapModel::msg);
    // The cached pointers came from the previous model, or from none.
    m_lightPtrsValid = false;
    // Messages gathered before there was a model to relay them are sent now. The list is emptied
    // first, so a later setMap() does not repeat them.
    const QStringList messages = std::exchange(m_loadMessages, QStringList());
    for (const QString &text : messages)
        emit msg(text);
    return true;
}

// --- Identity and network --------------------------------------------------------

void DataSupply::setName(const QString &name)
{
    m_reported.unmark(ReportedValues::name());
    m_name = name;
    emit updatedDataSupply(m_uid);
}

void DataSupply::setIPAddress(const QHostAddress &address)
{
    m_reported.unmark(ReportedValues::ipAddress());
    m_ip = address;
    m_identified = !(address == QHostAddress(kNoAddress));
    emit updatedDataSupply(m_uid);
}

QString DataSupply::getIPAddress() const
{
    if (m_type == DATASUPPLY_USB)
        return kUsbAddress;
    const QString text = m_ip.toString();
    return text.isEmpty() ? kNoAddress : text;
}

void DataSupply::setMacAddress(const char *bytes)
{
    // The caller must supply six bytes; they are read as unsigned, so that 0xFF prints as "ff" and
    // is not sign-extended.
    if (!bytes)
        return;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    m_mac = QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
}

QString DataSupply::getSerialNumberString() const
{
    return ZQUtilities::serialNumberToString(m_serialNumber);
}

void DataSupply::setVersionString(const char *text)
{
    if (text)
        m_versionString = QString::fromUtf8(text);
}

void DataSupply::setDeviceFamily(const char *text)
{
    if (text)
        m_deviceFamily = QString::fromUtf8(text);
}

QString DataSupply::getFirmwareVersion() const
{
    // A version held as a property takes precedence over the one taken from the version text.
    if (m_properties.contains(PROPERTY_SFT_VERSION))
        return m_properties.value(PROPERTY_SFT_VERSION);
    // Matches a colon together with the one character before it, so single-letter labels vanish in
    // the split: "a:1 b:2 c:3" gives "1 ", "2 " and "3", and the result is "3". A fourth piece is
    // appended after " V"; fewer than three give an empty string.
    static const QRegularExpression separator(QStringLiteral(".[:]"));
    QString versionText = m_versionString;
    if (m_dictionary && FirmwareVersionText::usesVersionWords(*m_dictionary, m_serialNumber))
        versionText = FirmwareVersionText::withDottedVersionLines(versionText);
    const QStringList pieces = versionText.simplified().split(separator, Qt::SkipEmptyParts);
    if (pieces.size() < 3)
        return QString();
    QString text = pieces.at(2);
    if (pieces.size() >= 4)
        text += QStringLiteral(" V") + pieces.at(3);
    return text;
}

QString DataSupply::getVersionString() const
{
    if (m_type == DATASUPPLY_USB)
        return m_versionString;
    return getFirmwareVersion();
}

// --- Ports -----------------------------------------------------------------------------

void DataSupply::setPortCount(quint8 count)
{
    // All earlier ports go, with their types, flags and lengths. The new ones are numbered from 1
    // and start with zeroed buffers.
    m_ports.clear();
    m_ports.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto port = std::make_unique<Port>();
        port->number = quint8(i + 1);
        std::memset(port->buffer, 0, sizeof port->buffer);
        m_ports.push_back(std::move(port));
    }
    buildPortRedirect();
}

quint8 DataSupply::getPortNumber(int index) const
{
    return index >= 0 && index < int(m_ports.size()) ? m_ports[size_t(index)]->number : 0;
}

void DataSupply::setPortNumber(int index, quint8 number)
{
    // Port numbers are one-based, so 0 becomes 1. The redirect table is not touched here: call
    // buildPortRedirect() once the numbers are set, or lights keep going to the old ports.
    if (index >= 0 && index < int(m_ports.size()))
        m_ports[size_t(index)]->number = number == 0 ? 1 : number;
}

quint8 DataSupply::getPortType(int index) const
{
    return index >= 0 && index < int(m_ports.size()) ? m_ports[size_t(index)]->type : 0;
}

void DataSupply::setPortType(int index, quint8 type)
{
    if (index < 0 || index >= int(m_ports.size()))
        return;
    Port &port = *m_ports[size_t(index)];
    switch (type) {
    case 1:
        port.type = 1;
        port.startCode = 0;
        break;
    case PORT_TYPE_NODALIC:
        port.type = PORT_TYPE_NODALIC;
        port.startCode = kNodalicStartCode;
        break;
    case PORT_TYPE_SACN:
    // These two types leave the start code as it was.
    case PORT_TYPE_ARTNET:
        port.type = type;
        break;
    // Unlisted values fall back to type 2.
    default:
        port.type = 2;
        port.startCode = 0;
        break;
    }
}

quint16 DataSupply::getPortStartCode(int index) const
{
    return index >= 0 && index < int(m_ports.size()) ? m_ports[size_t(index)]->startCode : 0;
}

quint32 DataSupply::getPortFlags(int index) const
{
    return index >= 0 && index < int(m_ports.size()) ? m_ports[size_t(index)]->flags : 0;
}

void DataSupply::setPortFlags(int index, quint32 flags)
{
    if (index >= 0 && index < int(m_ports.size()))
        m_ports[size_t(index)]->flags = flags;
}

quint32 DataSupply::getPortLength(int index) const
{
    return index >= 0 && index < int(m_ports.size()) ? m_ports[size_t(index)]->length : 0;
}

const unsigned char *DataSupply::getPortBuffer(int index) const
{
    return index >= 0 && index < int(m_ports.size()) ? m_ports[size_t(index)]->buffer : nullptr;
}

void DataSupply::buildPortRedirect()
{
    // Builds the map from a light's zero-based port number to an index in m_ports. Ports numbered
    // 3 and 1 give the table {1, -1, 0}: port number 0 leads to index 1, number 1 to nothing,
    // number 2 to index 0. If two ports share a number, the later one gets its lights.
    int size = 0;
    for (const auto &port : m_ports)
        size = std::max(size, int(port->number));
    // Numbers no port has stay invalid, so their lights are left out.
    m_redirect.assign(size_t(size), -1);
    for (size_t i = 0; i < m_ports.size(); ++i) {
        const int number = m_ports[i]->number;
        if (number > 0)
            m_redirect[size_t(number - 1)] = int(i);
    }
}

int DataSupply::redirectedPortIndex(int zeroBasedPortNumber) const
{
    // Returns -1 for numbers without a port; callers must check this before they index m_ports.
    if (zeroBasedPortNumber < 0 || zeroBasedPortNumber >= int(m_redirect.size()))
        return -1;
    const int index = m_redirect[size_t(zeroBasedPortNumber)];
    return index < int(m_ports.size()) ? index : -1;
}

bool DataSupply::isNodalic() const
{
    // all_of() is true for an empty range, so a supply without ports has to be ruled out first.
    if (m_ports.empty())
        return false;
    return std::all_of(m_ports.begin(), m_ports.end(),
                       [](const auto &port) { return port->type == PORT_TYPE_NODALIC; });
}

void DataSupply::appendToPortFlags(quint8 flags)
{
    for (auto &port : m_ports)
        port->flags |= flags;
}

void DataSupply::removeFromPortFlags(quint8 flags)
{
    // The complement is taken on 32 bits, so flags above the low eight survive.
    for (auto &port : m_ports)
        port->flags &= ~quint32(flags);
}

int DataSupply::getNodeCount(quint8 port)
{
    // Counts the lights found in the model; port is one-based here, as in getLightsOnPort().
    return int(getLightsOnPort(port).size());
}

void DataSupply::setMaxChannel(int channel)
{
    setDMXBufSize(channel);
}

void DataSupply::setDMXBufSize(int size)
{
    // The size only grows; a smaller value is ignored.
    if (size > m_dmxBufSize)
        m_dmxBufSize = size;
}

// --- Lights ------------------------------------------------------------------------------

void DataSupply::addLight(quint64 l)
{
    // A uid is listed once at most; adding it again still drops the cached pointers and announces
    // an update.
    if (!m_lightUids.contains(l))
        m_lightUids.append(l);
    m_lightPtrsValid = false;
    emit updatedDataSupply(m_uid);
}

void DataSupply::removeLight(quint64 l)
{
    m_lightUids.removeOne(l);
    m_lightPtrsValid = false;
    emit updatedDataSupply(m_uid);
}

QList<Light *> DataSupply::getAllLights() const
{
    QList<Light *> lights;
    if (!m_map)
        return lights;
    // Uids the model does not know are skipped, so the result can be shorter than the uid list.
    for (quint64 uid : m_lightUids) {
        if (Light *light = m_map->getLight(uid))
            lights.append(light);
    }
    return lights;
}

void DataSupply::buildLightPtrList()
{
    if (!m_map)
        return;
    // The slots run parallel to m_lightUids; a light not found leaves a null there, which users of
    // the list have to skip.
    m_lightPtrs.assign(size_t(m_lightUids.size()), nullptr);
    bool complete = true;
    for (qsizetype i = 0; i < m_lightUids.size(); ++i) {
        m_lightPtrs[size_t(i)] = m_map->getLight(m_lightUids.at(i));
        if (!m_lightPtrs[size_t(i)])
            complete = false;
    }
    // One missing light keeps the cache invalid, so the next user looks all of them up again and
    // picks up a light added to the model later.
    m_lightPtrsValid = complete;
    // Sorted in a copy, because the order of m_lightPtrs is the order in which lights are written
    // and recorded. Two null slots also count as a repeat, which merely makes updateLights() take
    // its two walks.
    std::vector<Light *> sorted(m_lightPtrs);
    std::sort(sorted.begin(), sorted.end());
    m_lightPtrsUnique = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

QList<Light *> DataSupply::getLightsOnPort(quint8 port)
{
    buildLightPtrList();
    QList<Light *> lights;
    for (Light *light : m_lightPtrs) {
        // The port argument is one-based while a light's port number is zero-based: port 1 selects
        // lights with number 0.
        if (light && light->portNumber() + 1 == port)
            lights.append(light);
    }
    return lights;
}

QList<quint64> DataSupply::getLightUidsOnPort(quint8 port) const
{
    QList<quint64> uids;
    for (Light *light : getAllLights()) {
        if (light->portNumber() + 1 == port)
            uids.append(light->uid());
    }
    return uids;
}

Light *DataSupply::getLight(int port, int channel)
{
    if (!m_lightPtrsValid)
        buildLightPtrList();
    for (Light *light : m_lightPtrs) {
        // Port and channel are both compared with the light's zero-based values, unlike the
        // one-based port of getLightsOnPort().
        if (light && light->portNumber() == port && light->channel() == channel)
            return light;
    }
    return nullptr;
}

void DataSupply::updateLightNumbers()
{
    QHash<int, QList<Light *>> byPort;
    // A QHash has no fixed order, so the ports are remembered in the order they first appear among
    // the lights.
    QList<int> portOrder;
    for (Light *light : getAllLights()) {
        if (!byPort.contains(light->portNumber()))
            portOrder.append(light->portNumber());
        byPort[light->portNumber()].append(light);
    }
    for (int port : portOrder) {
        QList<Light *> &lights = byPort[port];
        // Stable, so lights that compare equal keep their order in the list. Numbering then starts
        // from 0 on each port.
        std::stable_sort(lights.begin(), lights.end(), Light::compareDMX);
        for (qsizetype i = 0; i < lights.size(); ++i)
            lights[i]->setLightNumber(quint32(i));
    }
}

// The address is one-based and 1 when the property is absent. Text that is not a number, or
// exceeds 32 bits, gives 0.
unsigned DataSupply::getDMXStartAddress() const
{
    if (!m_properties.contains(PROPERTY_DMX_ADDRESS))
        return 1;
    bool ok = false;
    const qulonglong value = m_properties.value(PROPERTY_DMX_ADDRESS).toULongLong(&ok, 10);
    return ok && value <= 0xFFFFFFFFull ? unsigned(value) : 0;
}

QRect DataSupply::getDataSupplyLightBoundRect() const
{
    if (m_lightUids.isEmpty() || !m_map)
        return QRect(0, 0, 0, 0);
    // The rectangle spans the lights' positions, not their outlines. Position and size are
    // truncated separately: x values of 10.7 and 20.2 give left 10 and width 9.
    double minX = 1000000, minY = 1000000, maxX = -1000000, maxY = -1000000;
    for (Light *light : getAllLights()) {
        const Geometry g = light->geometry();
        minX = std::min(minX, g.x);
        minY = std::min(minY, g.y);
        maxX = std::max(maxX, g.x);
        maxY = std::max(maxY, g.y);
    }
    return QRect(int(std::trunc(minX)), int(std::trunc(minY)), int(std::trunc(maxX - minX)),
                 int(std::trunc(maxY - minY)));
}

// --- Properties --------------------------------------------------------------------------------

void DataSupply::setProperty(QString name, QString value)
{
    // Setting the value already held does nothing, so listeners that write a value back do not
    // start a loop.
    const auto existing = m_properties.constFind(name);
    if (existing != m_properties.constEnd() && existing.value() == value)
        return;
    m_reported.unmark(name);

    const QString previous = m_properties.value(name);
    const bool hadPrevious = existing != m_properties.constEnd();
    // The zero-based start channel under the old address. It is worked out before the new value is
    // stored, since the lights' offsets are relative to it.
    const quint16 start =
        m_properties.contains(PROPERTY_DMX_ADDRESS) ? quint16(toDecimal(m_properties.value(PROPERTY_DMX_ADDRESS)) - 1) : quint16(0);
    auto offsetOf = [start](const Light *light) { return quint16(light->channel() - start); };

    // Collects the lights whose address is to be announced once all of them have moved.
    QList<Light *> considered;
    const QList<Light *> allLights = getAllLights();
    // A light whose address was never read (channel -1) has none to move.
    QList<Light *> lights;
    std::copy_if(allLights.begin(), allLights.end(), std::back_inserter(lights),
                 [](const Light *light) { return light->channel() >= 0; });
    if (sameName(name, PROPERTY_DMX_ADDRESS)) {
        // The offset from the start is kept. Going from address 1 to 101, a light on channel 5 has
        // offset 5 and the new start is 100, so it moves to channel 105.
        const quint16 n = quint16(toDecimal(value) - 1);
        for (Light *light : lights) {
            light->setChannel(int(offsetOf(light)) + n);
            considered.append(light);
        }
    } else if (sameName(name, PROPERTY_BASE_LIGHT_NUMBER)) {
        // Each step of the base number is worth three channels: from base 0 to 2, a light on
        // channel 4 moves to 10.
        const quint16 oldBase = hadPrevious ? quint16(toDecimal(previous)) : quint16(0);
        const quint16 newBase = quint16(toDecimal(value));
        for (Light *light : lights) {
            light->setChannel(int(quint16(light->channel() - 3 * oldBase)) + 3 * int(newBase));
            considered.append(light);
        }
    } else if (sameName(name, PROPERTY_RESOLUTION)) {
        if (previous != value) {
            for (Light *light : lights) {
                const int offset = offsetOf(light);
                // A 16-bit light takes twice the channels, so its offset doubles: with start 10,
                // channel 13 has offset 3 and moves to 16. Going back to 8 bit halves offset 6 to
                // 3 and returns it to 13. Other changes leave the channel alone.
                if (value == k16Bit)
                    light->setChannel(offset * 2 + start);
                else if (sameName(previous, k16Bit) && sameName(value, k8Bit))
                    light->setChannel(offset / 2 + start);
                considered.append(light);
            }
        }
        // Lights without a known address get the setting too, though they are not moved.
        for (Light *light : allLights)
            light->setProperty(PROPERTY_RESOLUTION, value);
    } else if (sameName(name, PROPERTY_EASYLOCK_MODE)) {
        for (Light *light : allLights)
            light->setProperty(PROPERTY_EASYLOCK_MODE, value);
        if (previous != value) {
            for (Light *light : lights) {
                const int offset = offsetOf(light);
                // The division comes first, to count whole lights before the offset: offset 6 is
                // light 2, which starts at offset 8 with four channels each. The way back turns 8
                // into 6. Multiplying first would put offsets that are not multiples of the
                // channel count in other places.
                if (sameName(previous, k3In4Out) && sameName(value, k4InOut))
                    light->setChannel(offset / 3 * 4 + start);
                else if (sameName(previous, k4InOut) && sameName(value, k3In4Out))
                    light->setChannel(offset / 4 * 3 + start);
                considered.append(light);
            }
        }
    } else if (sameName(name, PROPERTY_PROTOCOL_VERSION)) {
        bool ok = false;
        const qulonglong version =
            m_propertyMapper->toPropertyDeviceFormat(PROPERTY_PROTOCOL_VERSION, value).toULongLong(&ok, 10);
        // This number picks the branch in emitFrames() and setAllLights(). Text that does not
        // convert, or does not fit 16 bits, selects version 0.
        m_version = ok && version < 65536 ? quint16(version) : 0;
    }
    // Announced as one-based addresses, hence the 1 added to the zero-based channel.
    for (Light *light : considered)
        emit updatedLightProperty(light->uid(), PROPERTY_DMX_ADDRESS, QString::number(qint64(light->channel()) + 1));

    // Stored after the lights have moved but before the signal below, so its receivers read the
    // new value.
    m_properties.insert(name, value);
    if (sameName(name, PROPERTY_SFT_VERSION))
        emit updatedDataSupply(m_uid);
    emit updatedDataSupplyProperty(m_uid, name, value);
}

void DataSupply::copyProperties(DataSupply *other)
{
    if (!other)
        return;
    // A copy is walked, so a slot that changes the other supply's properties during the loop
    // cannot invalidate the iterators.
    const QHash<QString, QString> properties = other->m_properties;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        setProperty(it.key(), it.value());
}

// --- Copying and relay mode ------------------------------------------------------------------

DataSupply *DataSupply::clone(int dx, int dy)
{
    if (!m_map)
        return nullptr;
    DataSupply *copy = MapModel::createDataSupply(m_type);
    if (!copy)
        return nullptr;
    // The uid is set before the model takes the copy in. Until addDataSupply() succeeds, the copy
    // belongs to this method and is deleted on failure.
    copy->setUID(m_map->getUniqueID());
    if (!m_map->addDataSupply(copy)) {
        delete copy;
        return nullptr;
    }
    copy->setVersion(m_version);
    copy->setUniverseNumber(m_universe);
    copy->setDMXBufSize(m_dmxBufSize);
    copy->setPortCount(getPortCount());
    for (int i = 0; i < getPortCount(); ++i) {
        copy->setPortNumber(i, getPortNumber(i));
        copy->setPortType(i, getPortType(i));
    }
    // Needed again because setPortCount() built the table from the default numbers 1, 2, 3 and so
    // on.
    copy->buildPortRedirect();
    // Done while the copy has no lights. With lights in it, setting the address or resolution
    // would shift channels that the cloned lights already bring along in their final place.
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it)
        copy->setProperty(it.key(), it.value());

    const QRect bounds = getDataSupplyLightBoundRect();
    // Maps each old fixture uid to a new one, so lights that shared a fixture share one in the
    // copy, apart from the original's.
    QHash<quint32, quint32> fixtureUids;
    for (quint64 uid : m_lightUids) {
        Light *light = m_map->getLight(uid);
        if (!light || !light->supportsClone())
            continue;
        const quint32 oldFixture = quint32(light->fixtureUID());
        if (!fixtureUids.contains(oldFixture))
            fixtureUids.insert(oldFixture, quint32(m_map->getUniqueID()));
        Light *lightCopy = light->clone();
        if (!lightCopy)
            continue;
        lightCopy->setDataSupplyUID(copy->uid());
        Geometry g = light->geometry();
        // Moves the group so that its top left corner lands on (dx, dy): a light at x 30, with the
        // group's left edge at 20 and dx 5, goes to 15.
        g.x = std::trunc(g.x - bounds.left()) + dx;
        g.y = std::trunc(g.y - bounds.top()) + dy;
        lightCopy->setGeometry(g);
        lightCopy->setFixtureUID(fixtureUids.value(oldFixture));
        const quint64 copyUid = lightCopy->uid();
        // A light the model refuses is still owned here and is freed; the clone goes on without
        // it.
        if (!m_map->addLight(lightCopy)) {
            qWarning() << "Failed to add light to map!";
            delete lightCopy;
            continue;
        }
        copy->addLight(copyUid);
    }
    emit copy->updatedDataSupply(copy->uid());
    return copy;
}

void DataSupply::setRelayMode(bool relay)
{
    Q_UNUSED(relay);
    qWarning() << "Support for setting relay mode is not available";
}

// --- Frame output ------------------------------------------------------------------------------

bool DataSupply::updateLights()
{
    if (!m_lightPtrsValid)
        buildLightPtrList();
    const bool anyLight = std::any_of(m_lightPtrs.begin(), m_lightPtrs.end(), [](Light *l) { return l; });
    // A USB supply sends its frame even with no lights; others need at least one. The check for
    // ports also guards emitFrames(), which takes the first port without looking.
    if ((m_type != DATASUPPLY_USB && !anyLight) || m_ports.empty())
        return false;

    // Lights write just their own channels, so anything left from the last frame would stay lit.
    for (auto &port : m_ports)
        std::memset(port->buffer, 0, sizeof port->buffer);

    // Live frames reset each light right after writing it, in one walk over
    // the lights; a recording reads the colours after the writes, and a light
    // listed twice writes its colour twice, so those keep two walks.
    const bool oneWalk = m_mode == DATASUPPLY_MODE_LIVE && m_lightPtrsUnique;
    // The lights a few steps ahead are asked for while one is written.
    constexpr size_t kAhead = 4;
    const size_t count = m_lightPtrs.size();
    for (size_t i = 0; i < std::min(kAhead, count); ++i) {
        if (m_lightPtrs[i])
            m_lightPtrs[i]->prefetchFrameFields();
    }
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count && m_lightPtrs[i + kAhead])
            m_lightPtrs[i + kAhead]->prefetchFrameFields();
        Light *light = m_lightPtrs[i];
        if (!light)
            continue;
        const int index = redirectedPortIndex(light->portNumber());
        // A light on a port number this supply lacks is neither written nor reset.
        if (index < 0)
            continue;
        light->outputProperties(m_ports[size_t(index)]->buffer, PortBufferSize);
        if (oneWalk)
            light->resetProperties();
    }

    // Has to come between the writes and the reset below, since it reads the lights' colours and
    // the reset ends the frame for them.
    if (m_mode == DATASUPPLY_MODE_RECORD)
        writeFrameToFile();

    if (!oneWalk) {
        for (Light *light : m_lightPtrs) {
            if (light && redirectedPortIndex(light->portNumber()) >= 0)
                light->resetProperties();
        }
    }

    if (m_mode == DATASUPPLY_MODE_LIVE) {
        emitFrames();
        return true;
    }
    if (m_mode == DATASUPPLY_MODE_RECORD)
        return true;
    // Reached in a mode that is neither live nor recording: the buffers were filled, but nothing
    // goes out.
    emit msg(tr("updateLights: Unknown DataSupply mode"));
    return false;
}

void DataSupply::emitFrames()
{
    const QString ip = getIPAddress();
    auto bytes = [](const Port &port, quint32 length) {
        // Copies the bytes, so a queued receiver keeps this frame even after updateLights() clears
        // the buffer for the next one. The length is capped at the buffer's size.
        return QByteArray(reinterpret_cast<const char *>(port.buffer), int(std::min<quint32>(length, PortBufferSize)));
    };
    const bool broadcast = m_type == DATASUPPLY_VEXA_BROADCAST;
    // Output is held back while the device is missing or output is switched off; the branches that
    // test this send nothing then.
    const bool gated = !m_missing && m_outputEnabled;
    switch (m_version) {
    case 2:
    case 3:
        for (const auto &port : m_ports) {
            if (broadcast) {
                if (gated)
                    emit signalSendBroadcastPortOut(kBroadcastUniverse, port->number, quint16(port->flags),
                                                    port->startCode, bytes(*port, PortBufferSize));
            } else if (port->length != 0) {
                // The priority sits above the low four flag bits: flags 1 with priority 7 give 1 |
                // 112, which is 113.
                emit signalSendPortOut(ip, kBroadcastUniverse, port->number,
                                       quint16(port->flags | (quint32(m_priority) << 4)), port->startCode,
                                       bytes(*port, port->length));
            }
        }
        break;
    case 1: {
        // Version 1 frames have no port number, so only the first port's buffer is sent.
        const Port &first = *m_ports.front();
        if (!gated)
            break;
        if (broadcast)
            emit signalSendBroadcastDmxFrame(m_universe, 0, 0, bytes(first, PortBufferSize));
        else if (first.length != 0)
            emit signalSendDmxFrame(ip, 0, 0, bytes(first, first.length));
        break;
    }
    case 0:
        for (size_t i = 0; i < m_ports.size(); ++i) {
            const Port &port = *m_ports[i];
            // Here the kind of supply, or else the type of each port, picks the signal. USB ports
            // are addressed by serial number and index; ports of other types send nothing.
            if (m_type == DATASUPPLY_USB)
                emit signalSendBufferByUSBPortIndex(m_serialNumber, int(i), bytes(port, port.length));
            else if (port.type == PORT_TYPE_ARTNET)
                emit signalSendArtNetData(ip, bytes(port, port.length));
            else if (port.type == PORT_TYPE_SACN)
                emit signalSendSACNData(ip, bytes(port, port.length));
        }
        break;
    default:
        break;
    }
}

bool DataSupply::setAllLights(quint8 value)
{
    // A full frame of one value, sent past the port buffers and the lights, which stay unchanged;
    // the next updateLights() sends the lights' own colours again.
    const QByteArray frame(PortBufferSize, char(value));
    const QString ip = getIPAddress();
    if (m_version == 2 || m_version == 3) {
        for (const auto &port : m_ports)
            emit signalSendPortOut(ip, 0, port->number, quint16(port->flags), port->startCode, frame);
        // True means that frames were signalled, not that a device received them. Version 0 and
        // unknown versions signal nothing and return false.
        return !m_ports.empty();
    }
    if (m_version == 1) {
        emit signalSendDmxFrame(ip, 0, 0, frame);
        return true;
    }
    return false;
}

bool DataSupply::lightsOn()
{
    return setAllLights(255);
}

bool DataSupply::lightsOff()
{
    return setAllLights(0);
}

void DataSupply::shrinkBuffers()
{
    if (!m_lightPtrsValid)
        buildLightPtrList();
    // One pass over the lights: the last channel used on each port.
    std::vector<int> last(m_ports.size(), -1);
    for (Light *light : m_lightPtrs) {
        const int index = light ? redirectedPortIndex(light->portNumber()) : -1;
        if (index >= 0)
            last[size_t(index)] = std::max(last[size_t(index)], light->getMaxChannel());
    }
    for (size_t i = 0; i < m_ports.size(); ++i) {
        // An unused port gets 0, which keeps it silent in versions 1 to 3. Otherwise at least 24
        // channels are sent, and above that 16 more than the last channel number, up to the
        // buffer's size: last channel 10 gives 24, last channel 30 gives 46. Run this again after
        // lights move, or channels beyond the old length are cut off.
        quint32 length;
        if (last[i] < 0)
            length = 0;
        else if (last[i] < 24)
            length = 24;
        else
            length = quint32(std::min(last[i] + 16, PortBufferSize));
        m_ports[i]->length = length;
    }
}

int DataSupply::getPortLastUsedChannel(quint8 port)
{
    // The port is compared as the light's own zero-based number, without the redirect table; -1
    // means no light is on it.
    if (!m_lightPtrsValid)
        buildLightPtrList();
    int last = -1;
    for (Light *light : m_lightPtrs) {
        if (light && light->portNumber() == port)
            last = std::max(last, light->getMaxChannel());
    }
    return last;
}

// --- Recording ---------------------------------------------------------------------------------

bool DataSupply::setMode(DataSupplyModeEnum mode, QString fileName)
{
    if (mode == DATASUPPLY_MODE_RECORD) {
        if (fileName.isEmpty()) {
            emit msg(tr("No filename specified"));
            return false;
        }
        // Drops a recording still in progress: a QSaveFile destroyed without a commit leaves its
        // target file as it was.
        m_recordFile.reset();
        m_frameBuffer.reset();
        // The recording is appended to what the file holds and the whole
        // file is replaced at once when the recording closes.
        auto file = std::make_unique<QSaveFile>(fileName);
        if (!file->open(QIODevice::WriteOnly)) {
            emit msg(tr("Unable to open file for write"));
            return false;
        }
        // The mode changes only once the file is open, so a failed start does not switch a live
        // supply to recording.
        m_recordFile = std::move(file);
        aboutToOpenFile();
        m_mode = DATASUPPLY_MODE_RECORD;
        return true;
    }
    if (mode == DATASUPPLY_MODE_LIVE) {
        // Closing writes the frames through m_recordFile, so it must come before the reset.
        if (m_recordFile && m_recordFile->isOpen())
            aboutToCloseFile();
        m_recordFile.reset();
        m_mode = DATASUPPLY_MODE_LIVE;
        return true;
    }
    return false;
}

void DataSupply::aboutToOpenFile()
{
    // Frames are gathered in memory because the header that precedes them holds their number,
    // known only at the end.
    m_frameBuffer = std::make_unique<QBuffer>();
    m_frameBuffer->open(QIODevice::WriteOnly);
    m_frameCount = 0;
}

void DataSupply::writeFrameToFile()
{
    if (!m_lightPtrsValid)
        buildLightPtrList();
    // No recording is under way, so there is nowhere to put the frame.
    if (!m_frameBuffer)
        return;
    for (Light *light : m_lightPtrs) {
        if (!light) {
            emit msg(tr("writeFrame: unknown light in list"));
            continue;
        }
        // Each known light adds three bytes, in list order, whatever its own channel layout is. An
        // unknown one adds none, so the frame is shorter by that light.
        ZQColor &color = light->getWriteableZQColor();
        const char rgb[3] = {char(color.red8()), char(color.green8()), char(color.blue8())};
        m_frameBuffer->write(rgb, 3);
        // The colour is used up by the recording, so a light not set again starts the next frame
        // with the default colour.
        color = ZQColor();
    }
    ++m_frameCount;
}

void DataSupply::aboutToCloseFile()
{
    // Cleared first, so an early return or a file that is not open counts as not saved.
    m_lastRecordingSaved = false;
    if (!m_frameBuffer)
        return;
    QByteArray numbers;
    // Counts just the lights found, so the header agrees with the number of entries in the table
    // that follows it.
    quint32 known = 0;
    for (quint64 uid : m_lightUids) {
        Light *light = m_map ? m_map->getLight(uid) : nullptr;
        if (!light) {
            emit msg(tr("aboutToCloseFile: unknown light in list"));
            continue;
        }
        char word[4];
        qToLittleEndian<qint32>(qint32(light->lightNumber()), word);
        numbers.append(word, 4);
        ++known;
    }
    // One recording is a 16-byte little-endian header (magic, frame count, light count, marker),
    // then a 4-byte number for each light, then the frames. Two lights over 10 frames take 16 + 8
    // + 60 = 84 bytes.
    QByteArray header(16, '\0');
    qToLittleEndian<quint32>(kFrameFileMagic, header.data());
    qToLittleEndian<quint32>(m_frameCount, header.data() + 4);
    qToLittleEndian<quint32>(known, header.data() + 8);
    qToLittleEndian<quint32>(kFrameFileMarker, header.data() + 12);

    if (m_recordFile && m_recordFile->isOpen()) {
        QByteArray existing;
        // The target still holds its earlier content here, as QSaveFile writes elsewhere until it
        // is committed. If there is no such file yet, this recording becomes the first in it.
        QFile previous(m_recordFile->fileName());
        if (previous.exists() && previous.open(QIODevice::ReadOnly))
            existing = previous.readAll();
        const QByteArray frames = m_frameBuffer->data();
        // A failed write or flush keeps the earlier recordings as they were.
        const bool ok = CheckedSave::finish(*m_recordFile, existing + header + numbers + frames);
        m_lastRecordingSaved = ok;
        if (!ok)
            emit msg(tr("Unable to open file for write"));
    }
    // The frames are let go whether or not the save worked, so a failed recording cannot be saved
    // again.
    m_frameBuffer.reset();
}
