/*
 * Joins three dictionary lists for one serial number in a fixed order, keeping a token that
 * appears twice.
 */
#include "MapElementForm.h"

#include "dictionary/DeviceDictionary.h"

QStringList MapElementForm::tokenList(const DeviceDictionary &dictionary, quint64 serialNumber)
{
    QStringList tokens = dictionary.getTokenList(serialNumber);
    tokens += dictionary.getSecondaryTokenList(serialNumber);
    tokens += dictionary.getStaticTokenList(serialNumber);
    return tokens;
}
