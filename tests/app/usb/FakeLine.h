#pragma once

// A serial line to a device double: a socat pty pair, the double (a Python
// script under tools/usbfakes) on one end, the program's end returned by
// path(). Everything stays on this machine.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class FakeLine
{
public:
    FakeLine() = default;
    FakeLine(const FakeLine &) = delete;
    FakeLine &operator=(const FakeLine &) = delete;
    ~FakeLine() { stop(); }

    static QString toolPath(const QString &script)
    {
        const QByteArray source = qgetenv("VEXA_SOURCE_DIR");
        const QString root = source.isEmpty() ? QStringLiteral(VEXA_SOURCE_ROOT) : QString::fromLocal8Bit(source);
        return root + QStringLiteral("/tools/usbfakes/") + script;
    }

    // Starts the pair and the double with `arguments` (it gets --port and
    // --log); true once the double reports it is ready.
    bool start(const QString &script, const QStringList &arguments = {})
    {
        if (!m_dir.isValid())
            return false;
        m_socat.setProgram(QStringLiteral("socat"));
        m_socat.setArguments(
            {QStringLiteral("pty,raw,echo=0,link=") + path(), QStringLiteral("pty,raw,echo=0,link=") + farPath()});
        m_socat.start();
        if (!m_socat.waitForStarted(3000))
            return false;
        for (int i = 0; i < 200 && !(QFile::exists(path()) && QFile::exists(farPath())); ++i)
            QTest::qWait(10);
        if (!QFile::exists(path()))
            return false;
        m_fake.setProgram(QStringLiteral("/usr/bin/python3"));
        m_fake.setArguments(
            QStringList{toolPath(script), QStringLiteral("--port"), farPath(), QStringLiteral("--log"), logPath()}
            + arguments);
        m_fake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_fake.start();
        if (!m_fake.waitForStarted(3000))
            return false;
        for (int i = 0; i < 500; ++i) {
            if (m_fake.canReadLine() || m_fake.waitForReadyRead(10)) {
                if (m_fake.readLine().startsWith("ready"))
                    return true;
            }
            if (m_fake.state() != QProcess::Running)
                return false;
        }
        return false;
    }

    void stop()
    {
        for (QProcess *process : {&m_fake, &m_socat}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(2000)) {
                    process->kill();
                    process->waitForFinished(2000);
                }
            }
        }
    }

    QString path() const { return m_dir.filePath(QStringLiteral("program")); }
    QString farPath() const { return m_dir.filePath(QStringLiteral("device")); }
    QString logPath() const { return m_dir.filePath(QStringLiteral("log.jsonl")); }

    // The messages the double logged, oldest first.
    QList<QJsonObject> log() const
    {
        QList<QJsonObject> entries;
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return entries;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty())
                entries.append(QJsonDocument::fromJson(line).object());
        }
        return entries;
    }

    // Waits until the log holds at least `count` entries.
    bool waitForLog(int count, int timeoutMs = 3000) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (log().size() >= count)
                return true;
            QTest::qWait(10);
        }
        return false;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    QProcess m_fake;
};
