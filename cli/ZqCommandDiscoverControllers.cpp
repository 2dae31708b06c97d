/*
 * Finds Pharos and MBW controllers and publishes one record for each. An MBW answer is published
 * straight away. A Pharos answer is held in m_pendingControllers while the controller is asked
 * over HTTP for its name; the reply publishes it online with the name, or offline when the request
 * fails or the reply does not name it. Both ways end in publishRecord(), where m_listed drops
 * repeats. Answers that pass the filter restart the execute timer, so the time-out counts from the
 * last one.
 */
#include "ZqCommandDiscoverControllers.h"

#include "ReplyTimeout.h"
#include "ZqAlertEngine.h"

#include "network/MBWInterface.h"
#include "network/NetworkManager.h"
#include "network/PharosInterface.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// Ties a reply to the serial it was sent for, since several requests can run at once.
const char *const REQUESTED_SERIAL = "controllerSerial";

zq_device_property_t label(const QString &name, const QString &value)
{
    // With no type set, ZqAlertEngine::validate() passes over these properties, so they cannot
    // turn the record into a warning.
    zq_device_property_t property;
    property.name = name;
    property.value = value;
    return property;
}

// Only a plain dotted-quad IPv4 address is asked over HTTP.
bool isIpv4Literal(const QString &text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol
        && address.toString() == text;
}

} // namespace

ZqCommandDiscoverControllers::ZqCommandDiscoverControllers()
    : m_pharosInterface(PharosInterface::getInstance())
    , m_mbwInterface(MBWInterface::getInstance())
{
}

ZqCommandDiscoverControllers::~ZqCommandDiscoverControllers() = default;

bool ZqCommandDiscoverControllers::run()
{
    startExecuteTimer(EXECUTE_TIMEOUT_MS);
    m_http = std::make_unique<QNetworkAccessManager>();
    // Connected before discover() so that no early answer is missed; the queued connection runs
    // the handlers in this object's thread, whichever thread emits.
    connect(m_pharosInterface, &PharosInterface::signalDiscoveredController, this,
            &ZqCommandDiscoverControllers::handlePharosDiscoveredControllers, Qt::QueuedConnection);
    connect(m_mbwInterface, &MBWInterface::signalDiscoveredController, this,
            &ZqCommandDiscoverControllers::handleMBWDiscoveredControllers, Qt::QueuedConnection);
    // Each search is started in its own statement: inside the || a successful first call would
    // skip the second. One started search is enough to go on.
    const bool pharos = m_pharosInterface->discover(m_command.target.ipAddress);
    const bool mbw = m_mbwInterface->discover(m_networkManager->getSelectedNicIp());
    return pharos || mbw;
}

void ZqCommandDiscoverControllers::onCleanup()
{
    disconnect(m_pharosInterface, &PharosInterface::signalDiscoveredController, this,
               &ZqCommandDiscoverControllers::handlePharosDiscoveredControllers);
    disconnect(m_mbwInterface, &MBWInterface::signalDiscoveredController, this,
               &ZqCommandDiscoverControllers::handleMBWDiscoveredControllers);
    // Checks still running are not published.
    if (m_http) {
        // Destroying the manager deletes its replies as well; disconnecting them first keeps
        // handleControllerReply() from running during cleanup.
        const QList<QNetworkReply *> running = m_http->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : running)
            disconnect(reply, nullptr, this, nullptr);
        m_http.reset();
    }
}

void ZqCommandDiscoverControllers::publishRecord(zq_device_t device, const QString &key)
{
    // The first record of a key wins: an offline record that follows an online one is dropped.
    if (!m_listed.add(key))
        return;
    ZqAlertEngine::validate(&device);
    emit publish(format(device));
}

void ZqCommandDiscoverControllers::handleMBWDiscoveredControllers(QString adrr, int port)
{
    resetExecuteTimer();
    zq_device_t device;
    device.address = adrr;
    device.serial = QString::number(port);
    device.type = QStringLiteral("controller");
    device.properties.append(label(QStringLiteral("type"), QStringLiteral("MBW")));
    ZqAlertEngine::setOnline(&device);
    // Address and port together form the key, so ports 8000 and 8001 at one address are two
    // controllers.
    publishRecord(device, QStringLiteral("MBW ") + adrr + QLatin1Char(':') + device.serial);
}

bool ZqCommandDiscoverControllers::isFilteredOut(const QString &address, const QString &serial) const
{
    const QString &wantedAddress = m_command.target.ipAddress;
    const QString &wantedSerial = m_command.target.serialNumber;
    // The filter works only with both values given, and one match is enough: with address A and
    // serial 77 wanted, A with serial 12 is kept, while B with serial 12 is dropped.
    if (wantedAddress.isEmpty() || wantedSerial.isEmpty())
        return false;
    return address != wantedAddress && serial != wantedSerial;
}

void ZqCommandDiscoverControllers::handlePharosDiscoveredControllers(QJsonObject discoveredController)
{
    const QString address = discoveredController.value(QLatin1String("ip")).toString();
    const QString serial = discoveredController.value(QLatin1String("serial")).toString();
    if (isFilteredOut(address, serial))
        return;
    // Even a repeated answer restarts the timer, as this comes before the check for repeats.
    resetExecuteTimer();
    // A controller answering more than once is checked and listed once.
    if (m_listed.contains(serial) || m_pendingControllers.contains(serial))
        return;

    zq_device_t device;
    device.address = address;
    device.serial = serial;
    device.type = QStringLiteral("controller");
    device.properties.append(label(QStringLiteral("type"), QStringLiteral("Pharos")));
    QStringList keys = discoveredController.keys();
    keys.sort();
    for (const QString &key : qAsConst(keys)) {
        if (key == QLatin1String("ip") || key == QLatin1String("serial"))
            continue;
        device.properties.append(label(key, discoveredController.value(key).toString()));
    }
    ZqAlertEngine::setOnline(&device);

    if (!isIpv4Literal(address)) {
        ZqAlertEngine::setOffline(&device);
        publishRecord(device, serial);
        return;
    }
    m_pendingControllers.insert(serial, device);
    ++m_pendingCount;

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address);
    url.setPath(QStringLiteral("/api/controller"));
    QNetworkReply *reply = m_http->get(QNetworkRequest(url));
    reply->setProperty(REQUESTED_SERIAL, serial);
    new ReplyTimeout(reply, PHAROS_REPLY_TIMEOUT_MS);
    connect(reply, &QNetworkReply::finished, this, &ZqCommandDiscoverControllers::handleControllerReply);
}

void ZqCommandDiscoverControllers::handleControllerReply()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    // Each answer books off the controller it was asked for, and only that one.
    const QString serial = reply->property(REQUESTED_SERIAL).toString();
    if (reply->error() == QNetworkReply::NoError) {
        resetExecuteTimer();
        // True means that the record is out and only the count is left to lower. A reply without
        // error that does not name this controller falls through and lists it as offline.
        if (checkReadPharosResponse(reply->readAll(), serial)) {
            --m_pendingCount;
            return;
        }
    } else if (m_pendingCount <= 0) {
        return;
    }
    const auto it = m_pendingControllers.constFind(serial);
    if (it == m_pendingControllers.constEnd())
        return;
    zq_device_t device = *it;
    ZqAlertEngine::setOffline(&device);
    publishRecord(device, serial);
    --m_pendingCount;
}

bool ZqCommandDiscoverControllers::checkReadPharosResponse(const QByteArray &body, const QString &serial)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (object.isEmpty() || !object.contains(QLatin1String("controllers")))
        return false;
    bool named = false;
    const QJsonArray controllers = object.value(QLatin1String("controllers")).toArray();
    for (const QJsonValue &value : controllers) {
        const QJsonObject element = value.toObject();
        if (!element.contains(QLatin1String("serial")) || !element.contains(QLatin1String("name")))
            continue;
        const QString elementSerial = element.value(QLatin1String("serial")).toString();
        // The reply may name other controllers. Those held in m_pendingControllers are published
        // here with their names, and their own replies add no second record; ones not discovered
        // are left out.
        const auto it = m_pendingControllers.constFind(elementSerial);
        if (it == m_pendingControllers.constEnd())
            continue;
        zq_device_t device = *it;
        device.name = element.value(QLatin1String("name")).toString();
        publishRecord(device, elementSerial);
        // Set even if the record was already out, so that this controller is still booked off the
        // count.
        if (elementSerial == serial)
            named = true;
    }
    return named;
}
