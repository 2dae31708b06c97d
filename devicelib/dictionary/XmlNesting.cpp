#include "XmlNesting.h"

#include "XmlDepthScan.h"

#include <QString>
#include <QStringDecoder>

int XmlNesting::depth(const QByteArray &data, int limit)
{
    const auto encoding = QStringConverter::encodingForData(data, u'<');
    if (encoding && *encoding != QStringConverter::Utf8 && *encoding != QStringConverter::Latin1) {
        QStringDecoder decoder(*encoding);
        const QString text = decoder.decode(data);
        return XmlDepthScan<char16_t>(reinterpret_cast<const char16_t *>(text.utf16()), text.size()).run(limit);
    }
    return XmlDepthScan<uchar>(reinterpret_cast<const uchar *>(data.constData()), data.size()).run(limit);
}
