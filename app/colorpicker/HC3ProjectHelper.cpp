/*
 * Converts between colour lists and "ColorLibrary" XML elements. createElement builds one element
 * from parallel string lists, and loadDocument walks a document and announces what it finds by
 * signal. A list is announced before its colours, under the name that ZQColorLibrary returns, and
 * its colours carry that same name.
 */
#include "HC3ProjectHelper.h"

#include "ZQColorLibrary.h"

#include <QDomNodeList>

namespace {

constexpr double kOldPresetVersion = 0.96;
constexpr int kOldPresetCount = 12;

} // namespace

HC3ProjectHelper::HC3ProjectHelper(QObject *parent)
    : QObject(parent)
{
}

QDomElement HC3ProjectHelper::createElement(QDomDocument &document, bool *ok, const QStringList &uids,
                                            const QStringList &names, const QStringList &values,
                                            const QStringList &originatingPresets, const QStringList &colorIds)
{
    QDomElement library = document.createElement(QStringLiteral("ColorLibrary"));
    // The uids set the number of elements; value(i) yields an empty string where another list is
    // shorter.
    for (qsizetype i = 0; i < uids.size(); ++i) {
        QDomElement color = document.createElement(QStringLiteral("Color"));
        color.setAttribute(QStringLiteral("name"), names.value(i));
        color.setAttribute(QStringLiteral("uid"), uids.at(i));
        color.setAttribute(QStringLiteral("value"), values.value(i));
        color.setAttribute(QStringLiteral("originatingPreset"), originatingPresets.value(i));
        color.setAttribute(QStringLiteral("colorId"), colorIds.value(i));
        library.appendChild(color);
    }
    if (ok)
        *ok = true;
    return library;
}

bool HC3ProjectHelper::loadDocument(const QDomDocument &document, QString *error, double version,
                                    QStringList *oldPresets)
{
    const QString empty = QStringLiteral("empty attribute");
    const QDomNodeList libraries = document.elementsByTagName(QStringLiteral("ColorLibrary"));
    for (int i = 0; i < libraries.size(); ++i) {
        const QDomElement library = libraries.at(i).toElement();
        bool numeric = false;
        // toInt gives 0 for text that is not a number, so "1" marks a user library while "true" or
        // a missing attribute does not.
        const int userFlag = library.attribute(QStringLiteral("isUserLibrary")).toInt(&numeric, 10);
        const bool isUserLibrary = numeric && userFlag != 0;
        const QString rawName = library.attribute(QStringLiteral("name"));
        const QString listName = ZQColorLibrary::Instance()->getNewColorListName(rawName);
        emit insertList(listName, isUserLibrary);

        QDomElement color = library.firstChildElement(QStringLiteral("Color"));
        if (color.isNull()) {
            // The empty library has already been announced by insertList; the message is set, the
            // loop goes on and the result stays true.
            if (error)
                *error = tr("Found NULL ZQColorLibrary element");
            continue;
        }
        for (int count = 0; !color.isNull(); color = color.nextSiblingElement(QStringLiteral("Color")), ++count) {
            const QString uid = color.attribute(QStringLiteral("uid"));
            // The substitute applies to a missing attribute; one that is present but empty stays
            // empty.
            const QString name = color.attribute(QStringLiteral("name"), empty);
            const QString value = color.attribute(QStringLiteral("value"), empty);
            const QString preset = color.attribute(QStringLiteral("originatingPreset"));
            const QString colorId = color.attribute(QStringLiteral("colorId"));
            emit insertColor(uid, name, value, preset, listName, colorId);
            // Below version 0.96, the first twelve uids of a list whose resolved name is empty are
            // collected: of 14 colours, counts 0 to 11 pass.
            if (version < kOldPresetVersion && listName.isEmpty() && count < kOldPresetCount && oldPresets)
                oldPresets->append(uid);
        }
    }
    return true;
}
