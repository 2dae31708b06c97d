#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Connection rules shared by everything that talks to the asset service:
// its address from the settings, TLS 1.2 with the peer verified, and the
// OAuth 2 client-credentials token request.
class ZqAssetService
{
public:
    static constexpr int REQUEST_TIMEOUT_MS = 30000;

    // Empty when the settings allow a connection, else the reason.
    static QString configurationProblem();
    // The service's base address followed by path.
    static QUrl url(const QString &path);
    // A request with the TLS rules and a transfer time-out.
    static QNetworkRequest request(const QUrl &url);
    // A request with a JSON content type and the bearer token.
    static QNetworkRequest bearerRequest(const QUrl &url, const QString &token);

    // Sends the token request; the caller owns the reply.
    static QNetworkReply *requestToken(QNetworkAccessManager *manager);
    // The form body of the token request, with both values form-encoded.
    static QByteArray tokenBody(const QString &clientId, const QString &clientSecret);
    // The "access_token" of a token reply body, or an empty text.
    static QString tokenFromBody(const QByteArray &body);

private:
    ZqAssetService() = delete;
};
