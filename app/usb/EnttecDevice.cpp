/*
 * Drives one widget over an FTDI handle: DMX frames, RDM requests to the fixtures behind it, and
 * its own timing parameters. The constructor reads the serial number, then the parameters, then
 * checks the timing, and each step may close the widget, so the handle is tested between them.
 * Outgoing messages pass through sendData and replies through receiveData, both under ioMutex.
 * Fixture calls go to the RDMHelper when the fixture can be reached by RDM; otherwise they fall
 * back on USBDevice or return a failure value.
 */
#include "EnttecDevice.h"

#include "RDMHelper.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/PropertyNames.h"

#include <QDebug>
#include <QMutexLocker>

#include <cstring>

namespace {
constexpr unsigned int NORMAL_TIMEOUT_MS = 200;
constexpr unsigned int SHORT_READ_TIMEOUT_MS = 20;
constexpr int RDM_REPLY_CAPACITY = 514;

quint32 toUInt(const QString &text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok);
    return ok ? value : 0;
}

int toInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}
} // namespace

EnttecDevice::EnttecDevice(FTDIEngine::Handle handle)
    : USBDevice(BRIDGELET_PRO)
    , m_handle(handle)
    , m_engine(FTDIEngine::getInstance())
{
    m_rdm = new RDMHelper(this);
    if (m_handle) {
        readSerialNumber();
        if (m_handle)
            readFirmwareVersion();
    }
    if (m_handle && m_serialNumber != 0 && m_firmwareVersion != 0) {
        // Set before checkTiming, which clears it again if the parameters can't be read or
        // corrected.
        m_usable = true;
        m_port = 1;
        checkTiming();
        return;
    }
    emit deviceFault(0, 17);
    if (m_handle) {
        m_engine->Close(m_handle);
        m_handle = nullptr;
    }
}

EnttecDevice::~EnttecDevice()
{
    delete m_rdm;
    m_rdm = nullptr;
    if (m_handle)
        m_engine->Close(m_handle);
}

bool EnttecDevice::sendData(quint8 label, const quint8 *data, int length)
{
    if (length >= WidgetMessageParser::MAX_OUT_DATA + 1 || length < 0) {
        qDebug() << "EnttecEngine::SendData buffer too long!";
        return false;
    }
    quint8 message[WidgetMessageParser::MAX_OUT_DATA + 5];
    const int size = WidgetMessageParser::encode(label, data, length, message);
    // This must be a recursive mutex: closeSequence, checkTiming and the RDM senders already hold
    // it when they call sendData, so a plain one would deadlock here.
    QMutexLocker lock(&ioMutex());
    if (size == 0 || m_engine->Write(m_handle, message, size) != size) {
        qDebug() << "EnttecEngine::SendData underwrite!";
        return false;
    }
    return true;
}

int EnttecDevice::receiveData(quint8 label, quint8 *buffer, int capacity, bool shortTimeout)
{
    QMutexLocker lock(&ioMutex());
    if (!m_handle)
        return 0;
    // The normal read time-out is put back under the same lock, so no other caller of receiveData
    // runs with the short one.
    if (shortTimeout)
        m_engine->setTimeouts(m_handle, SHORT_READ_TIMEOUT_MS, NORMAL_TIMEOUT_MS);
    const int count = m_engine->receiveWidgetMessage(m_handle, m_parser, label, buffer, capacity);
    if (shortTimeout)
        m_engine->setTimeouts(m_handle, NORMAL_TIMEOUT_MS, NORMAL_TIMEOUT_MS);
    return count < 0 ? 0 : count;
}

void EnttecDevice::readSerialNumber()
{
    m_serialNumber = 0;
    const quint8 zero[2] = {0, 0};
    quint8 reply[4] = {};
    int count = 0;
    if (sendData(LABEL_SERIAL_NUMBER, zero, 2)) {
        count = receiveData(LABEL_SERIAL_NUMBER, reply, 4, false);
        // The request is not sent again: the second try gives a slow reply more time, and no extra
        // reply is left waiting on the line.
        if (count == 0)
            count = receiveData(LABEL_SERIAL_NUMBER, reply, 4, false);
    }
    if (count == 4) {
        // Least significant byte first: 0x78 0x56 0x34 0x12 gives 0x12345678.
        m_serialNumber =
            quint32(reply[0]) | (quint32(reply[1]) << 8) | (quint32(reply[2]) << 16) | (quint32(reply[3]) << 24);
        return;
    }
    // Not a widget that answers: nothing more is sent to it.
    m_engine->Close(m_handle);
    m_handle = nullptr;
}

void EnttecDevice::readFirmwareVersion()
{
    m_firmwareVersion = 0;
    const quint8 zero[2] = {0, 0};
    quint8 reply[5] = {};
    int count = 0;
    if (sendData(LABEL_GET_PARAMETERS, zero, 2)) {
        count = receiveData(LABEL_GET_PARAMETERS, reply, 5, false);
        if (count == 0)
            count = receiveData(LABEL_GET_PARAMETERS, reply, 5, false);
    }
    if (count == 5) {
        std::memcpy(m_parameters, reply, 5);
        m_haveParameters = true;
        // Low byte first: a reply starting 4, 1 gives 0x0104, which firmwareVersionString shows as
        // 1.4. A result of 0 makes the constructor reject the widget.
        m_firmwareVersion = quint16(reply[0] | (reply[1] << 8));
        m_rdmCapable = m_firmwareVersion >= 2;
        qDebug() << "readFirmwareVersion"
                 << "FW:" << Qt::hex << m_firmwareVersion;
        return;
    }
    closeSequence();
}

// Ends the session in a fixed order: ask for the parameters, write the stored timing back, flush,
// wait, close, clear the handle. The results of the sends are ignored, and the return value is
// that of the flush. The lock is held through the wait, so no other sender gets in before the
// handle is null. A second call finds it null and returns false.
bool EnttecDevice::closeSequence()
{
    if (!m_handle)
        return false;
    QMutexLocker lock(&ioMutex());
    const quint8 zero[2] = {0, 0};
    sendData(LABEL_GET_PARAMETERS, zero, 2);
    // Set-parameters data: user-configuration size (none), break, mark after break, rate.
    const quint8 block[5] = {0, 0, m_parameters[2], m_parameters[3], m_parameters[4]};
    sendData(LABEL_SET_PARAMETERS, block, 5);
    const bool purged = m_engine->Flush(m_handle);
    wait(100);
    m_engine->Close(m_handle);
    m_handle = nullptr;
    return purged;
}

bool EnttecDevice::disconnectDevice()
{
    return closeSequence();
}

bool EnttecDevice::closePort()
{
    return closeSequence();
}

bool EnttecDevice::purgeBuffer()
{
    QMutexLocker lock(&ioMutex());
    return m_engine->Flush(m_handle);
}

// Reads the widget's timing and corrects it if needed. The request and the reply each get one more
// try; a second failure closes the widget and leaves it unusable.
bool EnttecDevice::checkTiming()
{
    QMutexLocker lock(&ioMutex());
    const quint8 zero[2] = {0, 0};
    if (!sendData(LABEL_GET_PARAMETERS, zero, 2)) {
        purgeBuffer();
        if (!sendData(LABEL_GET_PARAMETERS, zero, 2)) {
            qDebug() << "Enttec: GET_WIDGET_PARAMS failed, closing";
            m_usable = false;
            closeSequence();
            return false;
        }
    }
    quint8 reply[5] = {};
    int count = receiveData(LABEL_GET_PARAMETERS, reply, 5, false);
    if (count != 5)
        count = receiveData(LABEL_GET_PARAMETERS, reply, 5, false);
    if (count != 5) {
        qDebug() << "Enttec: GET_WIDGET_PARAMS_REPLY failed, closing";
        m_usable = false;
        closeSequence();
        return false;
    }
    std::memcpy(m_parameters, reply, 5);
    m_haveParameters = true;
    // Break must be 17 to 32 and mark after break 2 to 8, or both are replaced: 9 and 1 become 21
    // and 3, and so do 20 and 1. The rate byte is sent back as it was read.
    if (m_parameters[2] >= 17 && m_parameters[2] <= 32 && m_parameters[3] >= 2 && m_parameters[3] <= 8) {
        m_timingRewritten = false;
        return true;
    }
    m_parameters[2] = 21;
    m_parameters[3] = 3;
    const quint8 block[5] = {0, 0, m_parameters[2], m_parameters[3], m_parameters[4]};
    if (sendData(LABEL_SET_PARAMETERS, block, 5)) {
        m_timingRewritten = true;
        return true;
    }
    m_usable = false;
    closeSequence();
    return false;
}

QString EnttecDevice::firmwareVersionString() const
{
    qDebug() << "firmwareVersionString";
    return QStringLiteral("%1.%2").arg((m_firmwareVersion >> 8) & 0xFF).arg(m_firmwareVersion & 0xFF);
}

quint64 EnttecDevice::getRDMSerialNumber()
{
    return RDM_MANUFACTURER_BASE + m_serialNumber;
}

bool EnttecDevice::sendBufferByPortIndex(int, unsigned int startCode, const uchar *buffer, int bufferLength)
{
    if (!m_usable)
        return false;
    if (bufferLength < 0 || bufferLength > MAX_FRAME_DATA || (bufferLength > 0 && !buffer))
        return false;
    quint8 payload[MAX_FRAME_DATA + 1];
    payload[0] = quint8(startCode);
    if (bufferLength > 0)
        std::memcpy(payload + 1, buffer, size_t(bufferLength));
    // Start code 0 is plain DMX. Another code goes out as an RDM message if the firmware can do
    // it, else as DMX output. Just the low byte counts, so 0x100 is treated as 0.
    const quint8 label = (startCode & 0xFF) != 0 && m_rdmCapable ? LABEL_RDM : LABEL_DMX_OUTPUT;
    if (!sendData(label, payload, bufferLength + 1)) {
        emit deviceFault(0, 17);
        return false;
    }
    return true;
}

bool EnttecDevice::livePlay(quint8 port, const quint8 *data, int length)
{
    return sendBufferByPortIndex(port, 0, data, length);
}

void EnttecDevice::dropLateReplies()
{
    // A reply that came after its request gave up must not be taken for
    // the answer to the next one.
    m_engine->purgeReceive(m_handle);
    // The parser may hold the first half of a message whose rest was just purged; without the
    // reset the next reply would be joined to it.
    m_parser.reset();
}

bool EnttecDevice::sendRDMCommand(const quint8 *frame, quint16 length)
{
    // The lock spans the purge and the send; without it another thread's request could slip in
    // between, and its reply be taken for this one's.
    QMutexLocker lock(&ioMutex());
    dropLateReplies();
    return sendData(LABEL_RDM, frame, length);
}

bool EnttecDevice::sendRDMDiscover(const quint8 *frame, quint16 length)
{
    QMutexLocker lock(&ioMutex());
    dropLateReplies();
    return sendData(LABEL_RDM_DISCOVERY, frame, length);
}

// Returns 0 for a response, 1 when the leading status byte is not 0, and 2 when nothing came.
// length goes in as the buffer's capacity and comes out as the full size of the response, which
// can be larger: capacity 50 and a 60-byte response copy 50 bytes and set 60, so a caller must
// compare the two. On 1 and 2 it is left alone.
int EnttecDevice::recvRDMResponse(quint8 *buffer, quint16 &length)
{
    quint8 reply[RDM_REPLY_CAPACITY];
    const int count = receiveData(LABEL_RECEIVED_PACKET, reply, RDM_REPLY_CAPACITY, true);
    if (count == 0)
        return 2;
    if (reply[0] != 0)
        return 1;
    const int size = count - 1;
    const int copied = qMin<int>(size, length);
    if (copied > 0)
        std::memcpy(buffer, reply + 1, size_t(copied));
    length = quint16(size);
    return 0;
}

void EnttecDevice::discoverLights()
{
    if (!m_rdmCapable)
        return;
    const QList<quint64> found = m_rdm->discoverFixtures();
    emit signalDiscoveredUSBFixtures(m_serialNumber, 0, found);
}

void EnttecDevice::switchIdentifyOffForAll()
{
    m_rdm->identifyFixture(RDMHelper::BROADCAST_UID, false);
}

// Fixture 0 means identify off for all. For an RDM fixture the broadcast off goes first, so that a
// fixture picked earlier stops before this one starts. After a failed request the buffers are
// purged, so its leftovers don't reach the next exchange.
bool EnttecDevice::identifyLight(int port, quint64 fixture, bool on)
{
    if (fixture == 0) {
        switchIdentifyOffForAll();
        wait(500);
        return true;
    }
    if (!isRDMSerialNumber(fixture))
        return USBDevice::identifyLight(port, fixture, 0, 255, 0, -1, -1);
    if (!m_rdmCapable)
        return false;
    switchIdentifyOffForAll();
    wait(500);
    if (!m_rdm->identifyFixture(fixture, on)) {
        wait(50);
        purgeBuffer();
        wait(500);
        return false; // the identify transaction failed
    }
    wait(500);
    return true;
}

// Works like the overload above, but has no off state for a single fixture and pauses more briefly
// after the broadcast. The values a to e matter just for fixtures outside RDM, where USBDevice
// takes them.
bool EnttecDevice::identifyLight(int port, quint64 fixture, int a, int b, int c, int d, int e)
{
    if (fixture == 0) {
        switchIdentifyOffForAll();
        return true;
    }
    if (!isRDMSerialNumber(fixture))
        return USBDevice::identifyLight(port, fixture, a, b, c, d, e);
    if (!m_rdmCapable)
        return false;
    switchIdentifyOffForAll();
    wait(10);
    if (!m_rdm->identifyFixture(fixture, true)) {
        wait(50);
        purgeBuffer();
        wait(500);
        return false;
    }
    wait(500);
    return true;
}

bool EnttecDevice::readDMXAddress(int port, quint64 fixture, quint16 &address)
{
    if (!useRDM(fixture))
        return USBDevice::readDMXAddress(port, fixture, address);
    const int value = m_rdm->readDMXAddress(fixture);
    if (value < 0)
        return false;
    address = quint16(value);
    return true;
}

bool EnttecDevice::programDMXAddress(int port, quint64 fixture, int startAddress)
{
    if (useRDM(fixture))
        return m_rdm->programDMXAddress(fixture, quint16(startAddress));
    bool result = false;
    if (enterAdvancedMode(port))
        result = USBDevice::programDMXAddress(port, fixture, startAddress);
    // The lights are reset even when advanced mode was not entered or programming failed, and a
    // failed reset turns a good result into false.
    const bool reset = resetLights(port);
    return result && reset;
}

bool EnttecDevice::updateLightProperties(quint64 fixture, const QMap<QString, QString> &properties)
{
    QMap<QString, QString> entries = properties;
    entries.remove(USBConstants::PORT_KEY);
    bool result = true;
    const QString startupPrefix = QStringLiteral("Startup Channel ");
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString &name = it.key();
        if (name.compare(PROPERTY_DMX_ADDRESS, Qt::CaseInsensitive) == 0) {
            // The call stands before && so that an earlier failure does not skip it: the remaining
            // properties are still tried, and one failure makes the final result false.
            result = programDMXAddress(1, fixture, int(toUInt(it.value()))) && result;
        } else if (name.compare(PROPERTY_DIMMING_CURVE, Qt::CaseInsensitive) == 0) {
            const quint32 curve =
                PropertyMapper::getInstance()->toTokenDeviceFormat(QStringLiteral("RDM_DIMMING_CURVE"), it.value());
            result = setFixtureDimmingCurve(1, fixture, int(curve)) && result;
        } else if (name.compare(PROPERTY_DMX_PERSONALITY, Qt::CaseInsensitive) == 0) {
            const QString device = PropertyMapper::getInstance()->toPropertyDeviceFormat(name, it.value());
            result = setFixturePersonality(1, fixture, int(toUInt(device))) && result;
        } else if (name.contains(startupPrefix, Qt::CaseInsensitive)) {
            // Startup colors are written as a full list, so the current one is read first and one
            // entry changed: "Startup Channel 3" sets index 2. A number outside the list changes
            // nothing, and the list is written back as read.
            QList<quint8> colors = getFixtureStartupColors(1, fixture);
            QString rest = name;
            rest.remove(startupPrefix);
            const int channel = toInt(rest);
            if (channel >= 1 && channel <= colors.size())
                colors[channel - 1] = quint8(toUInt(it.value()));
            result = setFixtureStartupColors(1, fixture, colors) && result;
        }
        wait(500);
    }
    return result;
}

// From here to getFixtureLEDChemistry the port is ignored, and a fixture that useRDM declines gets
// a fixed value without reaching the helper: -1, an empty string or list, false, or 0 for the LED
// chemistry.
int EnttecDevice::getFixtureModelID(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixtureModelID(fixture) : -1;
}

QString EnttecDevice::getFixtureModelDescription(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixtureModelDescription(fixture) : QString();
}

QString EnttecDevice::getFixtureManufacturerDescription(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixtureManufacturerDescription(fixture) : QString();
}

int EnttecDevice::getFixturePersonality(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixturePersonality(fixture) : -1;
}

QStringList EnttecDevice::getFixturePersonalityList(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixturePersonalityList(fixture) : QStringList();
}

int EnttecDevice::getFixtureChannelCount(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixtureChannelCount(fixture) : -1;
}

bool EnttecDevice::setFixturePersonality(int, quint64 fixture, int personality)
{
    return useRDM(fixture) && m_rdm->setFixturePersonality(fixture, personality);
}

QString EnttecDevice::getFixtureVersion(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixtureVersion(fixture) : QString();
}

int EnttecDevice::getFixtureFootprint(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixtureFootprint(fixture) : -1;
}

int EnttecDevice::getFixtureDimmingCurve(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixtureDimmingCurve(fixture) : -1;
}

bool EnttecDevice::setFixtureDimmingCurve(int, quint64 fixture, int curve)
{
    return useRDM(fixture) && m_rdm->setFixtureDimmingCurve(fixture, curve);
}

QList<quint8> EnttecDevice::getFixtureStartupColors(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixtureStartupColors(fixture) : QList<quint8>();
}

bool EnttecDevice::setFixtureStartupColors(int, quint64 fixture, const QList<quint8> &colors)
{
    return useRDM(fixture) && m_rdm->setFixtureStartupColors(fixture, colors);
}

int EnttecDevice::getFixtureLEDChemistry(int, quint64 fixture)
{
    return useRDM(fixture) ? m_rdm->getFixtureLEDChemistry(fixture) : 0;
}

int EnttecDevice::getPort()
{
    return 1;
}

// Names are matched exactly, unlike in updateLightProperties, which ignores case; an unknown name
// gives an empty string. Numbers go to the mapper as text, so a fixture that useRDM declines
// arrives there as "-1", or as "0" for the LED chemistry.
QString EnttecDevice::getFixturePropertyValue(int port, quint64 fixture, const QString &name)
{
    PropertyMapper *mapper = PropertyMapper::getInstance();
    if (name == PROPERTY_DMX_ADDRESS) {
        // A failed read is no address: "-1", which the manager reports as
        // nothing, so the map keeps what it knew instead of showing 0.
        quint16 address = 0;
        return readDMXAddress(port, fixture, address) ? QString::number(address) : QStringLiteral("-1");
    }
    if (name == PROPERTY_DEVICE_MODEL_DESCRIPTION)
        return mapper->toPropertyUserFormat(name, getFixtureModelDescription(port, fixture));
    if (name == PROPERTY_DIMMING_CURVE)
        return mapper->toTokenUserFormat(QStringLiteral("RDM_DIMMING_CURVE"),
                                         QString::number(getFixtureDimmingCurve(port, fixture)));
    if (name == PROPERTY_DMX_PERSONALITY)
        return mapper->toPropertyUserFormat(name, QString::number(getFixturePersonality(port, fixture)));
    if (name == PROPERTY_LED_CHEMISTRY)
        return mapper->toPropertyUserFormat(name, QString::number(getFixtureLEDChemistry(port, fixture)));
    if (name == PROPERTY_FIRMWARE_VERSION)
        return getFixtureVersion(port, fixture);
    return {};
}
