/*
 * Starts one-colour drags and reads colours back out of MIME data. For reading, colorSource picks
 * the format, listElements splits the payload within the size limits, and decodeElement or
 * decodeForeignElement looks each reference up in the shared ZQColorLibrary. A reference that
 * gives no valid colour becomes fallbackColor, so callers get a visible magenta and no error.
 * Drags run through runDrag, where an installed runner takes the place of QDrag::exec. The enable
 * flag and the runner are process-wide and not locked.
 */
#include "ColorDrag.h"

#include "ColorScreenRepresentation.h"
#include "ColorThumbnail.h"
#include "ZQColorLibrary.h"

#include <QDrag>
#include <QMimeData>
#include <QPoint>
#include <QWidget>

namespace ZQColorPickerLib {

namespace {

// startColorDrag tests this flag but runDrag does not, so code that builds its own drag has to ask
// colorDraggingEnabled() itself.
bool s_colorDraggingEnabled = true;
ColorDrag::DragRunner s_dragRunner;

QString format(const char *type)
{
    return QString::fromLatin1(type);
}

// The colour source of the colour and uid getters: the foreign type first.
QString colorSource(const QMimeData *data)
{
    if (!data)
        return QString();
    if (data->hasFormat(format(ColorDrag::ForeignColorMimeType)))
        return format(ColorDrag::ForeignColorMimeType);
    if (data->hasFormat(format(ColorDrag::ColorMimeType)))
        return format(ColorDrag::ColorMimeType);
    return QString();
}

// Splits first and unescapes afterwards. The other order would turn "%2C" into a comma too early
// and cut one name into two elements.
QStringList unescapedElements(const QMimeData *data, const char *type)
{
    QStringList elements = ColorDrag::listElements(data, format(type));
    for (QString &element : elements)
        element = ColorDrag::unescapeListElement(element);
    return elements;
}

} // namespace

void ColorDrag::setColorDraggingEnabled(bool enabled)
{
    s_colorDraggingEnabled = enabled;
}

bool ColorDrag::colorDraggingEnabled()
{
    return s_colorDraggingEnabled;
}

ZQColor ColorDrag::fallbackColor()
{
    return ZQColor(Qt::magenta);
}

QStringList ColorDrag::listElements(const QMimeData *data, const QString &type)
{
    if (!data || !data->hasFormat(type))
        return {};
    const QByteArray payload = data->data(type);
    // Checked before the text is decoded and split, so an oversized payload costs no further work;
    // exactly MaxPayloadBytes still passes.
    if (payload.size() > MaxPayloadBytes)
        return {};
    // Keeping empty parts preserves positions: "a,,b" gives three elements. An empty payload gives
    // one empty element, not an empty list.
    QStringList elements = QString::fromUtf8(payload).split(u',', Qt::KeepEmptyParts);
    if (elements.size() > MaxListElements)
        elements.resize(MaxListElements);
    return elements;
}

QString ColorDrag::escapeListElement(const QString &text)
{
    if (!text.contains(u'%') && !text.contains(u','))
        return text;
    // "50%, warm" becomes "50%25%2C warm". The percent sign is escaped too, so that a literal
    // "%2C" in a name travels as "%252C" and comes back unchanged.
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'%')
            escaped += QLatin1String("%25");
        else if (c == u',')
            escaped += QLatin1String("%2C");
        else
            escaped += c;
    }
    return escaped;
}

QString ColorDrag::unescapeListElement(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    QString plain;
    plain.reserve(text.size());
    // A single pass from left to right keeps decoded text from being decoded again: "%252C" gives
    // "%2C", not a comma. Other codes, and a percent sign with fewer than two characters after it,
    // are copied as they stand.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'%' && i + 2 < text.size()) {
            const QStringView code = QStringView(text).mid(i + 1, 2);
            if (code.compare(QLatin1String("25"), Qt::CaseInsensitive) == 0) {
                plain += u'%';
                // Together with the loop's own increment this steps over all three characters of
                // the code.
                i += 2;
                continue;
            }
            if (code.compare(QLatin1String("2C"), Qt::CaseInsensitive) == 0) {
                plain += u',';
                i += 2;
                continue;
            }
        }
        plain += text.at(i);
    }
    return plain;
}

bool ColorDrag::mimeDataHasColor(const QMimeData *data)
{
    if (!data)
        return false;
    return data->hasColor() || data->hasFormat(format(ForeignColorMimeType)) || data->hasFormat(format(ColorMimeType));
}

ZQColor ColorDrag::decodeElement(const QString &element)
{
    const ZQColor color = ZQColorLibrary::Instance()->get(element);
    return color.isValid() ? color : fallbackColor();
}

ZQColor ColorDrag::decodeForeignElement(const QString &element)
{
    if (element.isEmpty())
        return fallbackColor();
    // An element that getName gives back unchanged yields the fallback and never reaches
    // decodeElement.
    if (ZQColorLibrary::Instance()->getName(element, ZQColorLibrary::NoDescriptor) == element)
        return fallbackColor();
    return decodeElement(element);
}

QString ColorDrag::getColorUidFromMimeData(const QMimeData *data)
{
    const QString source = colorSource(data);
    if (source.isEmpty())
        return QString();
    const QStringList elements = listElements(data, source);
    if (elements.isEmpty())
        return QString();
    // A foreign element is returned whole, while one in the library's own format is reduced to its
    // uid part.
    if (source == format(ForeignColorMimeType))
        return elements.first();
    return ZQColorLibrary::UidAndValueToUid(elements.first());
}

ZQColor ColorDrag::getColorFromMimeData(const QMimeData *data)
{
    const QString source = colorSource(data);
    if (source.isEmpty())
        return fallbackColor();
    const QStringList elements = listElements(data, source);
    if (elements.isEmpty())
        return fallbackColor();
    if (source == format(ForeignColorMimeType))
        return decodeForeignElement(elements.first());
    return decodeElement(elements.first());
}

QList<ZQColor> ColorDrag::getColorListFromMimeData(const QMimeData *data)
{
    QList<ZQColor> colors;
    const QString source = colorSource(data);
    if (source.isEmpty())
        return colors;
    const QStringList elements = listElements(data, source);
    const bool foreign = source == format(ForeignColorMimeType);
    for (const QString &element : elements) {
        // Foreign empty elements become fallback colours and empty elements of the own format are
        // dropped, so "a,,b" gives three colours in the first case and two in the second.
        if (foreign)
            colors.append(decodeForeignElement(element));
        else if (!element.isEmpty())
            colors.append(decodeElement(element));
    }
    return colors;
}

QStringList ColorDrag::getColorUidListFromMimeData(const QMimeData *data)
{
    QStringList uids;
    const QString source = colorSource(data);
    if (source.isEmpty())
        return uids;
    const QStringList elements = listElements(data, source);
    for (const QString &element : elements) {
        // Empty elements are skipped for both formats, so with foreign data this list can be
        // shorter than the colour list.
        if (!element.isEmpty())
            uids.append(ZQColorLibrary::UidAndValueToUid(element));
    }
    return uids;
}

QStringList ColorDrag::getColorNameListFromMimeData(const QMimeData *data)
{
    return unescapedElements(data, NameMimeType);
}

QStringList ColorDrag::getVendorIDListFromMimeData(const QMimeData *data)
{
    return unescapedElements(data, VendorIdMimeType);
}

void ColorDrag::drawColorDragOnPixmap(QPixmap &pixmap, ZQColor color)
{
    ColorThumbnail::drawColorThumbnailOnPixmap(pixmap, color, DragPixmapSize, 0);
}

void ColorDrag::startColorDrag(QWidget *source, const QString &reference)
{
    // The spec comes from parsing the reference text, not from the library's entry for it.
    startColorDrag(source, reference, ZQColor(reference).spec());
}

void ColorDrag::startColorDrag(QWidget *source, const QString &reference, ZQColor::Spec spec)
{
    if (!s_colorDraggingEnabled)
        return;
    auto *drag = new QDrag(source);
    drag->setHotSpot(QPoint(16, 16));
    const ZQColor color = ZQColorLibrary::Instance()->get(reference);
    auto *data = new QMimeData;
    data->setData(format(ColorMimeType), reference.toLatin1());
    // The drag takes ownership of the MIME data here, so it must not be deleted separately.
    drag->setMimeData(data);
    QPixmap pixmap(DragPixmapSize, DragPixmapSize);
    // A new QPixmap has undefined contents, so it is cleared before the thumbnail is drawn.
    pixmap.fill(Qt::transparent);
    const QColor shown = ColorScreenRepresentation::instance()->getScreenRepresentationColor(color, spec);
    drawColorDragOnPixmap(pixmap, ZQColor(shown));
    drag->setPixmap(pixmap);
    runDrag(drag, Qt::CopyAction);
}

void ColorDrag::setDragRunner(DragRunner runner)
{
    s_dragRunner = std::move(runner);
}

Qt::DropAction ColorDrag::runDrag(QDrag *drag, Qt::DropActions actions)
{
    if (s_dragRunner) {
        const Qt::DropAction result = s_dragRunner(drag, actions);
        // Without exec the drag is not freed by the platform loop.
        drag->deleteLater();
        return result;
    }
    // Returns only once the drag has been dropped or cancelled, so startColorDrag does not come
    // back before then either.
    return drag->exec(actions);
}

} // namespace ZQColorPickerLib
