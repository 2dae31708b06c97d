#pragma once

#include "MapFileWriter.h"
#include "dictionary/PropertyMapper.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

class DeviceDictionary;

// What the supply and light elements of the map file have in common: the
// numbers in their text forms, the tokens their properties are written
// under, and the properties element itself.
class MapElementForm
{
public:
    // Decimal int; the fallback when the text is not one.
    static int readInt(QStringView text, int fallback)
    {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        return ok ? value : fallback;
    }

    // Hexadecimal uid or serial; the fallback when the text is not one.
    static quint64 readHex64(QStringView text, quint64 fallback)
    {
        bool ok = false;
        const quint64 value = text.toULongLong(&ok, 16);
        return ok ? value : fallback;
    }

    // Unsigned decimal in 32 bits, 0 otherwise.
    static quint32 toUnsigned32(QStringView text)
    {
        bool ok = false;
        const qulonglong value = text.toULongLong(&ok, 10);
        return ok && value <= 0xFFFFFFFFull ? quint32(value) : 0;
    }

    // The property tokens the dictionary knows for a serial number: its own,
    // the secondary and the static ones.
    static QStringList tokenList(const DeviceDictionary &dictionary, quint64 serialNumber);

    // The "properties" element: each property the tokens carry, in device form.
    template <typename Table>
    static void writeProperties(MapFileWriter &writer, const PropertyMapper &mapper, const QStringList &tokens,
                                const Table &properties);
};

template <typename Table>
void MapElementForm::writeProperties(MapFileWriter &writer, const PropertyMapper &mapper, const QStringList &tokens,
                                     const Table &properties)
{
    writer.open(QLatin1String("properties"));
    writer.beginProperties(tokens);
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const QString tag = writer.propertyTag(mapper, it.key());
        if (!tag.isEmpty())
            writer.text(tag, mapper.toPropertyDeviceFormat(it.key(), it.value()));
    }
    writer.close();
}
