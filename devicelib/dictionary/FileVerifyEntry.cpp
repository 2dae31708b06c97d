/*
 * Fills a verification record from given values or from a JSON object whose absent keys leave the
 * defaults.
 */
#include "dictionary/FileVerifyEntry.h"

#include "dictionary/FileVerifyConstants.h"

FileVerifyEntry::FileVerifyEntry(bool verified, const QString &verifiedBy, const QString &verifiedDate)
    : m_verified(verified)
    , m_verifiedBy(verifiedBy)
    , m_verifiedDate(verifiedDate)
{
}

FileVerifyEntry::FileVerifyEntry(const QJsonObject &json)
{
    // The key test matters for the texts: without it an absent key would overwrite "Not Verified"
    // with an empty string.
    if (json.contains(FV_KEY_VERIFIED))
        m_verified = json.value(FV_KEY_VERIFIED).toBool(false);
    if (json.contains(FV_KEY_VERIFIED_BY))
        m_verifiedBy = json.value(FV_KEY_VERIFIED_BY).toString();
    if (json.contains(FV_KEY_VERIFIED_DATE))
        m_verifiedDate = json.value(FV_KEY_VERIFIED_DATE).toString();
}
