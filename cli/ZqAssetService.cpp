/*
 * Builds the requests to the asset service from settings that are read again on each call. url()
 * gives the address, request() adds the TLS rules and the time-out, and bearerRequest() and
 * requestToken() build on request(). The token that tokenFromBody() takes from the token reply is
 * what bearerRequest() needs. configurationProblem() checks what the other methods take for
 * granted, so it belongs before them.
 */
#include "ZqAssetService.h"

#include "CliSettings.h"
#include "dictionary/TimeScale.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {

const QString TOKEN_PATH = QStringLiteral("/auth/oauth/token");

QUrl baseUrl()
{
    // StrictMode makes a malformed address invalid instead of correcting it, and
    // configurationProblem() then reports it.
    return QUrl(CliSettings::assetBaseUrl(), QUrl::StrictMode);
}

QList<QSslCertificate> extraAuthorities()
{
    const QString caFile = CliSettings::assetCaFile();
    if (caFile.isEmpty())
        return {};
    // FixedString takes the path literally, so a * or [ in a file name is no wildcard.
    return QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

} // namespace

QString ZqAssetService::configurationProblem()
{
    const QUrl base = baseUrl();
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty()
        || !base.userInfo().isEmpty() || base.hasQuery() || base.hasFragment())
        return QStringLiteral("The asset service address is not an https address.");
    if (CliSettings::assetClientId().isEmpty() || CliSettings::assetClientSecret().isEmpty())
        return QStringLiteral("The asset service client id or secret is not set.");
    if (!CliSettings::assetCaFile().isEmpty() && extraAuthorities().isEmpty())
        return QStringLiteral("The asset service CA file holds no certificate.");
    if (!QSslSocket::supportsSsl())
        return QStringLiteral("TLS is not available.");
    return QString();
}

QUrl ZqAssetService::url(const QString &path)
{
    QUrl url = baseUrl();
    QString basePath = url.path(QUrl::FullyEncoded);
    // The base path loses its trailing slashes because path brings its own: "/api/" and
    // "/auth/oauth/token" give "/api/auth/oauth/token".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::TolerantMode);
    return url;
}

QNetworkRequest ZqAssetService::request(const QUrl &url)
{
    QNetworkRequest request(url);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> extra = extraAuthorities();
    // setCaCertificates() replaces the list, so the system's authorities are put in again beside
    // the extra ones.
    if (!extra.isEmpty())
        config.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    request.setSslConfiguration(config);
    // The token must not follow a redirect to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(TimeScale::scaled(REQUEST_TIMEOUT_MS));
    return request;
}

QNetworkRequest ZqAssetService::bearerRequest(const QUrl &url, const QString &token)
{
    QNetworkRequest bearer = request(url);
    bearer.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    bearer.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    return bearer;
}

QByteArray ZqAssetService::tokenBody(const QString &clientId, const QString &clientSecret)
{
    // Encoding keeps a & or = inside a value from splitting the form: the secret "a&b" goes out as
    // "a%26b".
    return "client_id=" + QUrl::toPercentEncoding(clientId) + "&client_secret=" + QUrl::toPercentEncoding(clientSecret)
        + "&grant_type=client_credentials";
}

QNetworkReply *ZqAssetService::requestToken(QNetworkAccessManager *manager)
{
    const QString clientId = CliSettings::assetClientId();
    const QString clientSecret = CliSettings::assetClientSecret();
    QNetworkRequest token = request(url(TOKEN_PATH));
    token.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The credentials go in the header as well as in the body; here they are plain UTF-8 joined by
    // a colon, not percent-encoded.
    token.setRawHeader("Authorization", "Basic " + (clientId.toUtf8() + ':' + clientSecret.toUtf8()).toBase64());
    return manager->post(token, tokenBody(clientId, clientSecret));
}

QString ZqAssetService::tokenFromBody(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is no JSON object gives an empty object here, and so an empty text.
    const QJsonObject object = document.object();
    if (object.isEmpty() || !object.value(QLatin1String("access_token")).isString())
        return QString();
    return object.value(QLatin1String("access_token")).toString();
}
