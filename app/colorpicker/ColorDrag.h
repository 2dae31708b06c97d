#pragma once

#include "ZQColor.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class QDrag;
class QMimeData;
class QWidget;

namespace ZQColorPickerLib {

// Colour drag and drop: starts one-colour drags and tests and decodes the
// colour MIME formats. Payloads are colour references (a library uid followed
// by a colour text form, or the text form alone) joined by ",". The name,
// vendor-id and originating-preset lists escape "%" and "," as "%25" and
// "%2C". Payloads larger than MaxPayloadBytes are refused and lists are cut
// after MaxListElements elements.
class ColorDrag
{
public:
    static constexpr const char *ColorMimeType = "data/x-zqcolor";
    static constexpr const char *NameMimeType = "data/x-zqcolor-name";
    static constexpr const char *VendorIdMimeType = "data/x-zqcolor-vendorid";
    static constexpr const char *OriginatingPresetMimeType = "data/x-zqcolor-originatingPreset";
    static constexpr const char *ForeignColorMimeType = "x-huecraft3/color";
    static constexpr qsizetype MaxPayloadBytes = 1024 * 1024;
    static constexpr int MaxListElements = 10000;
    static constexpr int DragPixmapSize = 22;

    // Runs a drag and gives its result; the default runs QDrag::exec.
    using DragRunner = std::function<Qt::DropAction(QDrag *drag, Qt::DropActions actions)>;

    static void setColorDraggingEnabled(bool enabled);
    static bool colorDraggingEnabled();

    static bool mimeDataHasColor(const QMimeData *data);
    static QString getColorUidFromMimeData(const QMimeData *data);
    static ZQColor getColorFromMimeData(const QMimeData *data);
    static QList<ZQColor> getColorListFromMimeData(const QMimeData *data);
    static QStringList getColorUidListFromMimeData(const QMimeData *data);
    static QStringList getColorNameListFromMimeData(const QMimeData *data);
    static QStringList getVendorIDListFromMimeData(const QMimeData *data);

    static void drawColorDragOnPixmap(QPixmap &pixmap, ZQColor color);
    static void startColorDrag(QWidget *source, const QString &reference);
    static void startColorDrag(QWidget *source, const QString &reference, ZQColor::Spec spec);

    // The payload elements of a format: split at ",", empty elements kept;
    // empty for a missing or oversized payload.
    static QStringList listElements(const QMimeData *data, const QString &format);
    // Escaping of one name, vendor id or originating preset inside a list.
    static QString escapeListElement(const QString &text);
    static QString unescapeListElement(const QString &text);

    // Test seam for every drag the picker library runs (also the library
    // tree's): the runner gets the drag before it runs. Null restores QDrag::exec.
    static void setDragRunner(DragRunner runner);
    static Qt::DropAction runDrag(QDrag *drag, Qt::DropActions actions);

    static ZQColor fallbackColor();

private:
    static ZQColor decodeForeignElement(const QString &element);
    static ZQColor decodeElement(const QString &element);
};

} // namespace ZQColorPickerLib
