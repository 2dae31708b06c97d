#pragma once

// Shared by the library tree and panel tests: a library with user and
// preset lists, settings in a folder of their own (read back with Python's
// configparser), and row lookups by name.

#include "ColorLibraryFixture.h"
#include "ZQColorLibrary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>

namespace LibraryTreeHelpers {

// Points XDG_CONFIG_HOME at a folder of its own before the first QSettings,
// which fixes the settings file for the whole run.
inline void isolateSettings(QTemporaryDir &dir, QCoreApplication &app)
{
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    app.setOrganizationName(QStringLiteral("VexaTests"));
    app.setApplicationName(QStringLiteral("LibraryTree"));
    QSettings().clear();
}

// The [General] section of the settings file as configparser reads it.
inline QJsonObject settingsAsPythonSeesThem()
{
    QSettings settings;
    settings.sync();
    QProcess python;
    // CTest names the source folder; a build folder inside it works without.
    QString source = qEnvironmentVariable("VEXA_SOURCE_DIR");
    if (source.isEmpty())
        source = QCoreApplication::applicationDirPath() + QStringLiteral("/../../../..");
    python.start(QStringLiteral("/usr/bin/python3"),
                 {source + QStringLiteral("/tests/app/colorpicker/read_settings.py"), settings.fileName()});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << "read_settings.py failed:" << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object().value(QStringLiteral("General")).toObject();
}

inline QModelIndex listIndex(const QString &name)
{
    return ZQColorLibrary::Instance()->getIndexOfListId(name);
}

inline QModelIndex colorIndex(const QString &list, const QString &name)
{
    ZQColorLibrary *library = ZQColorLibrary::Instance();
    const QModelIndex parent = listIndex(list);
    for (int row = 0; row < library->rowCount(parent); ++row) {
        const QModelIndex index = library->index(row, 0, parent);
        if (index.data(Qt::EditRole).toString() == name)
            return index;
    }
    return {};
}

inline QStringList namesIn(const QString &list)
{
    QStringList names;
    ZQColorLibrary *library = ZQColorLibrary::Instance();
    const QModelIndex parent = listIndex(list);
    for (int row = 0; row < library->rowCount(parent); ++row)
        names << library->index(row, 0, parent).data(Qt::EditRole).toString();
    return names;
}

inline bool shown(const QTreeView &view, const QModelIndex &index)
{
    return !view.isRowHidden(index.row(), index.parent());
}

// User lists "Reds" and "Blues" and the preset list "Preset Greens".
inline void addSampleLists(ColorLibraryFixture &fixture)
{
    fixture.loadUserFile();
    ZQColorLibrary *library = fixture.library();
    library->createColorList(QStringLiteral("Reds"), true);
    library->createColorList(QStringLiteral("Blues"), true);
    library->createColorWithName(ZQColor(QStringLiteral("#dc143c")), QStringLiteral("Crimson"), QString(),
                                 QStringLiteral("Reds"), QString());
    library->createColorWithName(ZQColor(QStringLiteral("#b22222")), QStringLiteral("Brick"), QString(),
                                 QStringLiteral("Reds"), QStringLiteral("R-17"));
    library->createColorWithName(ZQColor(QStringLiteral("#000080")), QStringLiteral("Navy"), QString(),
                                 QStringLiteral("Blues"), QString());
    library->createColorWithName(ZQColor(QStringLiteral("#87ceeb")), QStringLiteral("Sky"), QString(),
                                 QStringLiteral("Blues"), QStringLiteral("REDLINE-4"));
    library->createColorWithName(ZQColor(QStringLiteral("#32cd32")), QStringLiteral("Lime"), QString(),
                                 QStringLiteral("Preset Greens"), QString());
    library->createColorWithName(ZQColor(QStringLiteral("#808000")), QStringLiteral("Olive"), QString(),
                                 QStringLiteral("Preset Greens"), QString());
}

} // namespace LibraryTreeHelpers
