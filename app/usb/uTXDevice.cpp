#include "uTXDevice.h"

#include "uTXEngine.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSerialPort>
#include <QThread>

#include <type_traits>

namespace {
const QByteArray USER_AGENT = "User-Agent: Huecraft/3.0\r\n";

quint16 le16(const char *p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}
} // namespace

template <typename Work>
auto uTXDevice::onPortThread(Work work)
{
    using Result = std::invoke_result_t<Work>;
    if (QThread::currentThread() == m_portThread.get())
        return work();
    QObject *context = m_portContext.get();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(context, std::move(work), Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(context, std::move(work), Qt::BlockingQueuedConnection, &result);
        return result;
    }
}

uTXDevice::uTXDevice(const QString &portName)
    : USBDevice(UTONE_PLAYER)
    , m_engine(uTXEngine::getInstance())
    , m_okArray(4, '\0')
{
    m_portThread = std::make_unique<QThread>();
    m_portThread->setObjectName(QStringLiteral("uTXPort"));
    m_portContext = std::make_unique<QObject>();
    m_portContext->moveToThread(m_portThread.get());
    m_portThread->start();
    onPortThread([this, portName] {
        m_port = std::make_unique<QSerialPort>(portName);
        m_port->setBaudRate(115200);
        m_port->setDataBits(QSerialPort::Data8);
        m_port->setParity(QSerialPort::NoParity);
        m_port->setStopBits(QSerialPort::OneStop);
        m_port->setFlowControl(QSerialPort::NoFlowControl);
    });
    connect();
}

uTXDevice::~uTXDevice()
{
    if (m_usable)
        setPlayback({QStringLiteral("active_effect")});
    m_usable = false;
    onPortThread([this] {
        if (m_port) {
            m_engine->USBDisconnect(m_port.get());
            m_port.reset();
        }
    });
    m_portThread->quit();
    m_portThread->wait();
    m_portContext.reset();
}

quint16 uTXDevice::zqdp_generate_checksum(const quint8 *packet, int length)
{
    quint32 sum = 0;
    auto add = [&sum](quint32 word) {
        sum += word;
        if (sum > 0xFFFF)
            sum = (sum & 0xFFFF) + 1;
    };
    for (int i = 0; i + 1 < length; i += 2) {
        const quint32 word = (i == 6) ? 0 : quint32(packet[i]) | (quint32(packet[i + 1]) << 8);
        add(word);
    }
    if (length % 2)
        add(quint32(packet[length - 1]) << 8);
    return quint16(~sum);
}

QByteArray uTXDevice::buildPacket(const QByteArray &payload, quint16 fragmentCode)
{
    QByteArray packet(HEADER_SIZE, '\0');
    const int length = HEADER_SIZE + int(payload.size());
    packet[0] = char(fragmentCode);
    packet[1] = char(fragmentCode >> 8);
    packet[2] = char(0x50);
    packet[3] = 0;
    packet[4] = char(length);
    packet[5] = char(length >> 8);
    packet.append(payload);
    const quint16 checksum =
        zqdp_generate_checksum(reinterpret_cast<const quint8 *>(packet.constData()), int(packet.size()));
    packet[6] = char(checksum);
    packet[7] = char(checksum >> 8);
    return packet;
}

QByteArray uTXDevice::requestText(const QString &method, const QString &path, const QByteArray &body)
{
    QByteArray text = method.toLatin1() + ' ' + path.toLatin1() + " HTTP/1.1\r\n";
    text += "Host: " + HOST_NAME.toLatin1() + "\r\n";
    text += USER_AGENT;
    if (method == QLatin1String("POST"))
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    text += "\r\n";
    return text + body;
}

QString uTXDevice::getValueFor(const QString &key, const QByteArray &reply)
{
    const int bodyStart = int(reply.indexOf("\r\n\r\n"));
    if (bodyStart < 0)
        return {};
    const QByteArray body = reply.mid(bodyStart + 4);
    const int k = int(body.indexOf(key.toUtf8()));
    if (k < 0)
        return {};
    const int c = int(body.indexOf(':', k));
    if (c < 0)
        return {};
    const int d = int(body.indexOf('"', c));
    int start;
    int end;
    if (d == c + 1) {
        start = d + 1;
        end = int(body.indexOf('"', start));
        if (end < 0)
            end = int(body.size());
    } else {
        start = c + 1;
        const int quote = int(body.indexOf('"', c + 1));
        const int e = quote < 0 ? -1 : quote - 1;
        const int brace = int(body.indexOf('}', c + 1));
        if (e < 0)
            end = brace < 0 ? int(body.size()) : brace;
        else
            end = (brace >= 0 && brace < e) ? brace : e;
    }
    if (end < start)
        return {};
    return QString::fromUtf8(body.mid(start, end - start));
}

void uTXDevice::connect()
{
    m_usable = false;
    if (!onPortThread([this] { return bool(m_port); }))
        return;
    const bool opened = onPortThread([this] { return m_engine->USBConnect(m_port.get()); });
    if (opened) {
        m_usable = true;
        setPlayback({QStringLiteral("passthrough")});
        getProductData();
        return;
    }
    qDebug() << "******* uTXDevice::connect(): failed to connect";
    onPortThread([this] {
        if (m_port)
            m_engine->USBDisconnect(m_port.get());
        m_port.reset();
    });
}

bool uTXDevice::waitForBytesAvailable(int count)
{
    if (!m_port)
        return false;
    if (m_port->bytesAvailable() >= count && count > 0)
        return true;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1000) {
        const bool arrived = m_port->waitForReadyRead(40);
        const qint64 available = m_port->bytesAvailable();
        if (!arrived && available < count) {
            qDebug() << "port timed out on read\n";
            continue;
        }
        if ((count == 0 && available >= 1) || (count > 0 && available >= count))
            return true;
        if (available == -1)
            return false;
    }
    return false;
}

bool uTXDevice::readPacket(QByteArray &header, QByteArray &payload, bool waitForHeader)
{
    payload.clear();
    if (waitForHeader && !waitForBytesAvailable(HEADER_SIZE))
        return false;
    header = m_port->read(HEADER_SIZE);
    if (header.size() != HEADER_SIZE)
        return false;
    const int length = le16(header.constData() + 4);
    if (length < HEADER_SIZE || length > MAX_PACKET)
        return false; // no packet is shorter than its header or longer than the buffers
    const int bodyLength = length - HEADER_SIZE;
    if (bodyLength > 0 && !waitForBytesAvailable(bodyLength))
        return false;
    payload = m_port->read(bodyLength);
    return payload.size() == bodyLength;
}

void uTXDevice::commBreak()
{
    qDebug() << "sending comm break\n";
    m_port->setBreakEnabled(true); // may fail on a line without break support
    wait(20);
    m_port->setBreakEnabled(false);
}

QByteArray uTXDevice::sendMessages(const QByteArray &request)
{
    if (!m_usable || request.size() > MAX_PAYLOAD)
        return {};
    const QByteArray packet = buildPacket(request);
    QMutexLocker lock(&ioMutex());
    if (!onPortThread([this] { return bool(m_port); })) {
        m_playback.reset();
        emit deviceFault(0, 51);
        return {};
    }
    return onPortThread([this, &packet] { return exchange(packet); });
}

QByteArray uTXDevice::exchange(const QByteArray &packet)
{
    QByteArray reply;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Stale replies go; a light frame still queued for the player does
        // not, or the player never gets it.
        m_port->clear(QSerialPort::Input);
        const qint64 written = m_port->write(packet);
        if (!m_port->waitForBytesWritten(100) && m_port->bytesToWrite() > 0)
            continue;
        if (written < packet.size())
            qDebug() << " error: could not write full packet ";

        QByteArray header;
        QByteArray body;
        if (!waitForBytesAvailable(HEADER_SIZE)) {
            qDebug() << "timeout on msg write";
            continue;
        }
        if (!readPacket(header, body, false)) {
            qDebug() << "timeout waiting to read ack";
            continue;
        }
        const QByteArray ackPacket = header + body;
        if (zqdp_generate_checksum(reinterpret_cast<const quint8 *>(ackPacket.constData()), int(ackPacket.size()))
            != le16(header.constData() + 6)) {
            qDebug() << "ack checksum mismatch";
            continue;
        }
        if (body != m_okArray) {
            qDebug() << "ackPacketBody != m_okArray, the body is " << body;
            continue;
        }

        bool failed = false;
        for (;;) {
            if (!waitForBytesAvailable(HEADER_SIZE)) {
                qDebug() << "timeout on header read";
                failed = true;
                break;
            }
            if (!readPacket(header, body, false)) {
                qDebug() << (header.size() != HEADER_SIZE ? "did not read back header\n" : "timeout on body read");
                failed = true;
                break;
            }
            const quint16 fragment = le16(header.constData());
            if (!body.isEmpty()) {
                reply += body;
                const QByteArray whole = header + body;
                if (zqdp_generate_checksum(reinterpret_cast<const quint8 *>(whole.constData()), int(whole.size()))
                    != le16(header.constData() + 6)) {
                    qDebug() << "bad checksum\n";
                    failed = true;
                    break;
                }
            }
            if (fragment == 0 || fragment == 3) {
                if (!body.isEmpty())
                    qDebug() << "readHTTP TRUE";
                return reply;
            }
        }
        if (failed)
            commBreak();
    }
    return reply;
}

void uTXDevice::getProductData()
{
    const QByteArray reply = sendMessages(requestText(QStringLiteral("GET"), QStringLiteral("/v1/descriptor.json")));
    if (reply.isEmpty()) {
        qDebug() << "uTXDevice::getProductData"
                 << "empty Reply";
        return;
    }
    m_serialNumberText = getValueFor(QStringLiteral("serial_number"), reply);
    bool ok = false;
    const quint64 serial = m_serialNumberText.toULongLong(&ok, 16);
    m_serialNumber = ok ? serial : 0;
    m_productString = getValueFor(QStringLiteral("product_string"), reply);
    m_productionDate = getValueFor(QStringLiteral("production_date"), reply);
    const QStringList parts = getValueFor(QStringLiteral("firmware_version"), reply).mid(1).split(QLatin1Char('P'));
    if (parts.size() >= 2)
        m_firmwareVersion = quint64(parts.at(0).toUInt()) * 65536 + quint64(parts.at(1).toUInt()) * 256;
    else
        m_firmwareVersion = 0;
}

void uTXDevice::setPlayback(const QStringList &list)
{
    QString previous;
    if (m_playback && !m_playback->isEmpty())
        previous = m_playback->first();
    m_playback.reset();
    m_showMode = !list.isEmpty() && list.first() == QLatin1String("active_effect");
    QString body;
    if (list.size() == 2)
        body = QStringLiteral("{\"output_stream\":\"%1\",\"active_effect\":\"%2\"}").arg(list.at(0), list.at(1));
    else if (list.size() == 1 && !previous.isEmpty())
        body = QStringLiteral("{\"output_stream\":\"%1\",\"active_effect\":\"%2\"}").arg(list.at(0), previous);
    else if (list.size() == 1)
        body = QStringLiteral("{\"output_stream\":\"%1\"}").arg(list.at(0));
    else
        return;
    const QByteArray request =
        requestText(QStringLiteral("POST"), QStringLiteral("/v1/playback.json"), body.toLatin1());
    const QByteArray reply = sendMessages(request);
    if (list.size() == 2) {
        qDebug() << "setPlayback sending message: " << request;
        qDebug() << "setPlayback l_arrReply = " << reply;
    } else {
        qDebug() << reply;
    }
}

std::optional<QStringList> uTXDevice::readPlayback()
{
    m_playback.reset();
    const QByteArray reply = sendMessages(requestText(QStringLiteral("GET"), QStringLiteral("/v1/playback.json")));
    if (!m_usable) {
        qDebug() << "uTone Player cannot read properties - it's disconnected";
        return std::nullopt;
    }
    const QStringList list = {getValueFor(QStringLiteral("active_effect"), reply),
                              getValueFor(QStringLiteral("output_stream"), reply)};
    m_showMode = list.at(1) == QLatin1String("active_effect");
    if (list.at(0).contains(QLatin1String("HTTP")) || list.at(1).contains(QLatin1String("HTTP")))
        return std::nullopt;
    m_playback = list;
    return list;
}

QString uTXDevice::getActiveShow()
{
    if (!m_playback)
        readPlayback();
    if (m_playback) {
        const QStringList &list = *m_playback;
        qDebug() << "getActiveShow: Playback data" << list;
        const int index = int(EFFECT_NAMES.indexOf(list.value(0)));
        if (index >= 0)
            m_activeShow = EFFECT_DISPLAY_NAMES.at(index);
        if (list.size() > 1)
            m_showMode = list.at(1) == QLatin1String("active_effect");
        qDebug() << "getActiveShow: Active effect" << m_activeShow << (m_showMode ? "is" : "is NOT") << "playing";
    }
    return m_activeShow;
}

void uTXDevice::setActiveShow(const QString &name)
{
    const int index = int(EFFECT_DISPLAY_NAMES.indexOf(name));
    if (index < 0)
        return;
    setPlayback({QStringLiteral("active_effect"), EFFECT_NAMES.at(index)});
    m_activeShow = name;
}

QString uTXDevice::firmwareVersionString() const
{
    return tr("%1.%2.%3")
        .arg((m_firmwareVersion >> 16) & 0xFF)
        .arg((m_firmwareVersion >> 8) & 0xFF)
        .arg(m_firmwareVersion & 0xFF);
}

void uTXDevice::clearReadDeviceProperty()
{
    m_playback.reset();
}

bool uTXDevice::sendBufferByPortIndex(int portIndex, unsigned int startCode, const uchar *buffer, int bufferLength)
{
    if (!m_usable || bufferLength > 512 || bufferLength < 0 || portIndex < 0 || m_showMode)
        return false;
    return sendDMXFrame(quint8(startCode), buffer, bufferLength);
}

bool uTXDevice::sendDMXFrame(quint8 startCode, const quint8 *data, int count)
{
    if (count > 512 || count < 0)
        return false;
    QByteArray body(1, char(startCode));
    if (count > 0)
        body.append(reinterpret_cast<const char *>(data), count);
    const QByteArray payload = requestText(QStringLiteral("POST"), QStringLiteral("/v1/passthrough.bin"), body);
    if (payload.size() > MAX_PAYLOAD)
        return false;
    const QByteArray packet = buildPacket(payload);
    QMutexLocker lock(&ioMutex());
    return onPortThread([this, &packet] { return writeFrame(packet); });
}

bool uTXDevice::writeFrame(const QByteArray &packet)
{
    if (!m_port || m_port->write(packet) < 1)
        return false;
    QByteArray header;
    QByteArray ackBody;
    readPacket(header, ackBody, true);
    QByteArray replyBody;
    return readPacket(header, replyBody, false);
}

bool uTXDevice::livePlay(quint8, const quint8 *, int)
{
    return false;
}

bool uTXDevice::updateLightProperties(quint64 fixture, const QMap<QString, QString> &properties)
{
    return updateLightAddress(fixture, properties);
}
