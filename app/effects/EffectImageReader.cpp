#include "EffectImageReader.h"

#include <QFileInfo>
#include <QImageReader>

QImage EffectImageReader::read(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QImage();
    QImageReader reader(path);
    reader.setAllocationLimit(AllocationLimitMB);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxSide || size.height() > MaxSide))
        return QImage();
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return QImage();
    if (image.width() > MaxSide || image.height() > MaxSide)
        return QImage();
    return image.convertToFormat(QImage::Format_RGB32);
}
