/*
 * Turns two ways of finding a controller into one signal. Without an address, discover() sends a
 * multicast request through the network manager; the datagrams that manager receives go to the
 * message processor, and replies come back at handleDiscoverReply(). With an address, it makes an
 * HTTP request whose JSON body ends in reportSystemDescription(). Both ways build a JSON object
 * and emit it. The instance and the manager are static, and getInstance() has to set the manager
 * before the instance is constructed.
 */
#include "network/PharosInterface.h"

#include "dictionary/ZQUtilities.h"
#include "network/NetworkLogging.h"
#include "network/NetworkManager.h"
#include "network/PharosDiscoverReply.h"
#include "network/PharosMessageProcessor.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

PharosInterface *PharosInterface::s_instance = nullptr;
NetworkManager *PharosInterface::m_networkManager = nullptr;

namespace {
// The address a system request was sent to, carried by the request itself so
// that each answer stays with the controller it was asked of.
constexpr QNetworkRequest::Attribute kAskedAddress = QNetworkRequest::User;

// A missing member, or one that is not a string, gives a null string, so that numbers or nested
// objects never reach the reported controller.
QString textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QString prefixLengthText(const QString &mask)
{
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(QStringLiteral("1.1.1.1/%1").arg(mask));
    return QString::number(subnet.second);
}
} // namespace

PharosInterface *PharosInterface::getInstance(NetworkManager *manager)
{
    // Set before the constructor runs, because that connects to this manager. The connection stays
    // with the first manager; a later one is only sent through.
    m_networkManager = manager ? manager : NetworkManager::getInstance();
    if (!s_instance)
        s_instance = new PharosInterface();
    return s_instance;
}

PharosInterface::PharosInterface()
    : m_processor(new PharosMessageProcessor(this))
{
    connect(m_networkManager, &NetworkManager::pharosMessageReceived, m_processor,
            &PharosMessageProcessor::parseReceivedMessage);
    // The processor is a child of this object and shares its thread, so the slot runs inside the
    // emit, while the reply object still exists.
    connect(m_processor, &PharosMessageProcessor::signalDiscoverReply, this, &PharosInterface::handleDiscoverReply);
}

bool PharosInterface::discover(const QString &address)
{
    if (address.isEmpty()) {
        return m_networkManager->sendpacket(QString(), PharosMessageProcessor::createDiscoverPacket(),
                                            Protocol::PHAROS);
    }
    // The address lands in a URL: only a plain unicast IPv4 address may.
    if (!ZQUtilities::isValidUnicastIPv4(address)) {
        qCWarning(lcNetwork) << "[PharosInterface::discover] not an IPv4 address, nothing sent";
        return false;
    }

    // The access manager and its reply belong to the calling thread: the body
    // is read there, and only the bytes travel to this object's thread.
    auto *access = new QNetworkAccessManager();
    // With access as the context object, the lambda runs in the thread that called discover().
    connect(access, &QNetworkAccessManager::finished, access, [this, access](QNetworkReply *reply) {
        const QByteArray body = reply->readAll();
        const QString asked = reply->request().attribute(kAskedAddress).toString();
        // Both deletions are deferred because the finished signal of these objects is still on the
        // call stack.
        reply->deleteLater();
        access->deleteLater();
        // Runs at once when the caller is already in this object's thread, and is queued to that
        // thread otherwise.
        QMetaObject::invokeMethod(this, [this, body, asked] { reportSystemDescription(body, asked); });
    });
    const QUrl url(QStringLiteral("http://%1/api/system").arg(address), QUrl::TolerantMode);
    qCDebug(lcNetwork) << "[PharosInterface::discover] Sending GET request to:" << url;
    QNetworkRequest request(url);
    request.setAttribute(kAskedAddress, address);
    QNetworkReply *reply = access->get(request);
    qCDebug(lcNetwork) << "reply is" << (reply ? "not null" : "null");
    if (!reply)
        access->deleteLater();
    return reply != nullptr;
}

// Takes over the reply: after the report, both it and the access manager that made it are
// scheduled for deletion, so the caller must not keep either.
void PharosInterface::handleNetworkReply(QNetworkReply *reply)
{
    if (!reply)
        return;
    reportSystemDescription(reply->readAll(), reply->request().attribute(kAskedAddress).toString());
    if (QNetworkAccessManager *access = reply->manager())
        access->deleteLater();
    reply->deleteLater();
}

void PharosInterface::reportSystemDescription(const QByteArray &body, const QString &askedAddress)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    qCDebug(lcNetwork) << "[PharosInterface] handleNetworkReply - error:" << error.errorString()
                       << "doc:" << doc.toJson(QJsonDocument::Compact);
    // An empty body, as after a failed connection, is not valid JSON and ends here, so no
    // controller is reported.
    if (error.error != QJsonParseError::NoError)
        return;

    const QJsonObject system = doc.object();
    // "ip" is the controller that answered, never an address its text
    // names: callers send further requests to it.
    QJsonObject controller;
    // The members dhcp, port, revision, type and web are fixed texts; the others come from the
    // answer or the request.
    controller.insert(QStringLiteral("dhcp"), QStringLiteral("no"));
    controller.insert(QStringLiteral("ip"), askedAddress);
    controller.insert(QStringLiteral("ipv4"), textOf(system, QStringLiteral("ip_address")));
    controller.insert(QStringLiteral("port"), QStringLiteral("38008"));
    controller.insert(QStringLiteral("revision"), QStringLiteral("1"));
    controller.insert(QStringLiteral("serial"), textOf(system, QStringLiteral("serial_number")));
    controller.insert(QStringLiteral("subnet"), prefixLengthText(textOf(system, QStringLiteral("subnet_mask"))));
    controller.insert(QStringLiteral("type"), QStringLiteral("Pharos"));
    controller.insert(QStringLiteral("variant"), textOf(system, QStringLiteral("hardware_type")));
    controller.insert(QStringLiteral("version"), textOf(system, QStringLiteral("firmware_version")));
    controller.insert(QStringLiteral("web"), QStringLiteral("80/443"));
    qCDebug(lcNetwork) << "discoveredController:" << QJsonDocument(controller).toJson(QJsonDocument::Compact);
    emit signalDiscoveredController(controller);
}

// The reply is only borrowed for this call, so its data is copied out. The sender's address then
// replaces any "ip" the reply text carried.
void PharosInterface::handleDiscoverReply(PharosDiscoverReply *pdr, QString senderIp, quint16 senderPort)
{
    Q_UNUSED(senderPort)
    if (!pdr)
        return;
    QJsonObject controller = pdr->getDeviceData();
    controller.insert(QStringLiteral("ip"), senderIp);
    emit signalDiscoveredController(controller);
}
