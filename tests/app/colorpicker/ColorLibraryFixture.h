#pragma once

// A fresh colour library per test, with its files in a temporary folder:
// XDG_DATA_HOME points into it, so the user colour file lands at
// "<tmp>/data\Halvard Orvane\userColors.xml" (a name with backslashes in
// <tmp>). Messages meant for the user are collected instead of shown, and
// every write of the user file is counted.

#include "ColorThumbnail.h"
#include "ZQColorLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class ColorLibraryFixture
{
public:
    ColorLibraryFixture()
        : m_dir(std::make_unique<QTemporaryDir>())
    {
        qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_dir->path() + QStringLiteral("/config")).toLocal8Bit());
        ZQColorLibrary::setApplicationSupportRoot(QString());
        ZQColorLibrary::setPresetFolder(presetDir());
        QDir().mkpath(presetDir());
        ZQColorLibrary::cleanup();
        s_saves = 0;
        s_debugLines.clear();
        s_previous = qInstallMessageHandler(&ColorLibraryFixture::countSaves);
        library()->setThumbnailGenerator(&ZQColorPickerLib::ColorThumbnail::iconFromColor);
        library()->setUserNotifier([this](const QString &, const QString &text) { m_messages << text; });
    }
    ~ColorLibraryFixture()
    {
        ZQColorLibrary::cleanup();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qInstallMessageHandler(s_previous);
        ZQColorLibrary::setPresetFolder(QString());
    }

    static ZQColorLibrary *library() { return ZQColorLibrary::Instance(); }

    // A new library over the same files, as after a restart.
    void restart()
    {
        ZQColorLibrary::cleanup();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        library()->setThumbnailGenerator(&ZQColorPickerLib::ColorThumbnail::iconFromColor);
        library()->setUserNotifier([this](const QString &, const QString &text) { m_messages << text; });
    }

    QString path() const { return m_dir->path(); }
    QString dataHome() const { return m_dir->path() + QStringLiteral("/data"); }
    QString presetDir() const { return m_dir->path() + QStringLiteral("/presets"); }
    QString userFile() const { return dataHome() + QStringLiteral("\\Halvard Orvane\\userColors.xml"); }
    const QStringList &messages() const { return m_messages; }
    static int saves() { return s_saves; }
    // Every other debug line logged since the fixture was made.
    static const QStringList &debugLines() { return s_debugLines; }

    QByteArray readUserFile() const
    {
        QFile file(userFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Loads the (missing or given) user file, as the first picker does.
    void loadUserFile(const QByteArray *content = nullptr)
    {
        if (content)
            QVERIFY(writeFile(userFile(), *content));
        library()->loadUserColors(QString());
    }

private:
    static void countSaves(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtDebugMsg && text == QLatin1String(ZQColorLibrary::UserFileSavedMessage))
            ++s_saves;
        else if (type == QtDebugMsg)
            s_debugLines << text;
        else if (type != QtDebugMsg && s_previous)
            s_previous(type, context, text);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_messages;
    static inline int s_saves = 0;
    static inline QStringList s_debugLines;
    static inline QtMessageHandler s_previous = nullptr;
};
