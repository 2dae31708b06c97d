// Arbitrary bytes as an XML document: whatever XmlMarkupBounds lets pass,
// the stream reader under every parser of the programs reads with no
// entity declared, no attribute defaulted by an attribute list and no
// element of more than MAX_ATTRIBUTES attributes, in whatever encoding it
// decodes the bytes.

#include "XmlTokenWalk.h"
#include "dictionary/XmlMarkupBounds.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (XmlMarkupBounds::check(bytes) != XmlMarkupBounds::Refusal::None)
        return 0;
    walkXmlTokens(bytes, [](const QXmlStreamReader &reader) {
        switch (reader.tokenType()) {
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty())
                __builtin_trap(); // an entity declaration got past the check
            break;
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (attributes.size() > XmlMarkupBounds::MAX_ATTRIBUTES)
                __builtin_trap(); // so did an element over the bound
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (attribute.isDefault())
                    __builtin_trap(); // and an attribute list, applied here
            }
            break;
        }
        default:
            break;
        }
        return true;
    });
    return 0;
}
