/*
 * A plain value record of whether a description file was verified, by whom and when. The JSON
 * constructor relies on the member initialisers for keys it does not find, so a default record and
 * one read from an empty object are equal in content.
 */
#pragma once

#include <QJsonObject>
#include <QString>

// Verification record of a device description file.
class FileVerifyEntry
{
public:
    FileVerifyEntry() = default;
    FileVerifyEntry(bool verified, const QString &verifiedBy, const QString &verifiedDate);
    explicit FileVerifyEntry(const QJsonObject &json);

    bool getVerified() const { return m_verified; }
    void setVerified(bool verified) { m_verified = verified; }
    QString getVerifiedBy() const { return m_verifiedBy; }
    void setVerifiedBy(const QString &verifiedBy) { m_verifiedBy = verifiedBy; }
    QString getVerifiedDate() const { return m_verifiedDate; }
    void setVerifiedDate(const QString &verifiedDate) { m_verifiedDate = verifiedDate; }

    static QString notVerifiedText() { return QStringLiteral("Not Verified"); }

private:
    bool m_verified = false;
    // Starts as display text rather than empty, so a getter's result can be shown directly.
    QString m_verifiedBy = notVerifiedText();
    QString m_verifiedDate = notVerifiedText();
};
