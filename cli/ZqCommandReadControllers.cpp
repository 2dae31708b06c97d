#include "ZqCommandReadControllers.h"

#include "ZqAssetService.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

const QString ZqCommandReadControllers::CONTROLLER_PATH = QStringLiteral("/api/device-control/scan/controller/");

ZqCommandReadControllers::ZqCommandReadControllers() = default;
ZqCommandReadControllers::~ZqCommandReadControllers() = default;

bool ZqCommandReadControllers::validate()
{
    if (!m_command.target.ipAddress.isEmpty() && !m_command.target.serialNumber.isEmpty())
        return true;
    logRefusal(tr("requires the options --ipAddress and --serialNumber."));
    return false;
}

bool ZqCommandReadControllers::run()
{
    const QString problem = ZqAssetService::configurationProblem();
    if (!problem.isEmpty()) {
        qCritical().noquote() << "[ERROR]" << problem;
        return false;
    }
    m_manager = std::make_unique<QNetworkAccessManager>();
    getBearerToken();
    return true;
}

void ZqCommandReadControllers::onCleanup()
{
    if (!m_manager)
        return;
    const QList<QNetworkReply *> running = m_manager->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : running)
        disconnect(reply, nullptr, this, nullptr);
    // The command ends from inside a reply's finished(): the manager and the
    // reply go once that has returned.
    m_manager.release()->deleteLater();
}

void ZqCommandReadControllers::getBearerToken()
{
    QNetworkReply *reply = ZqAssetService::requestToken(m_manager.get());
    connect(reply, &QNetworkReply::finished, this, &ZqCommandReadControllers::onBearerToken);
}

void ZqCommandReadControllers::onBearerToken()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        failAndFinish();
        return;
    }
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "[ERROR] Read controller failed to get access bearer token";
        failAndFinish();
        return;
    }
    const QString token = reply->bytesAvailable() > 0 ? ZqAssetService::tokenFromBody(reply->readAll()) : QString();
    if (token.isEmpty()) {
        failAndFinish();
        return;
    }
    m_token = token;
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(m_command.target.serialNumber));
    QNetworkReply *device =
        m_manager->get(ZqAssetService::bearerRequest(ZqAssetService::url(CONTROLLER_PATH + segment), m_token));
    connect(device, &QNetworkReply::finished, this, &ZqCommandReadControllers::onDeviceResponse);
}

void ZqCommandReadControllers::failAndFinish()
{
    markOperationFailed();
    emit finished();
}

void ZqCommandReadControllers::onDeviceResponse()
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender())) {
        if (reply->error() != QNetworkReply::NoError) {
            qWarning().noquote() << "[ERROR] Read controller failed to get device";
            markOperationFailed();
        } else if (reply->bytesAvailable() > 0) {
            emit publish(QString::fromUtf8(reply->readAll()));
        }
        reply->deleteLater();
    }
    emit finished();
}
