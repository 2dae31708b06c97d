#pragma once

// Starts one of the controller peers of tools/controllerpeers in the device
// namespace of the test network and follows the JSON events it prints.

#include "testnet/SimulatorClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace nettest {

class ControllerPeer
{
public:
    ~ControllerPeer() { stop(); }

    // script: file name under tools/controllerpeers; config: its --config object.
    bool start(const QString &script, const QJsonObject &config, int timeoutMs = 10000)
    {
        const QString source = qEnvironmentVariable("VEXA_SOURCE_DIR");
        const QString ns = qEnvironmentVariable("VEXA_TESTNET_SIM_NS");
        if (source.isEmpty() || ns.isEmpty())
            return false;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("ip"),
                        {QStringLiteral("netns"), QStringLiteral("exec"), ns, QStringLiteral("python3"),
                         source + QStringLiteral("/tools/controllerpeers/") + script, QStringLiteral("--config"),
                         QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
        if (!m_process.waitForStarted(timeoutMs))
            return false;
        return waitFor([](const QJsonObject &e) { return e.value(QLatin1String("event")) == QLatin1String("ready"); },
                       1, timeoutMs);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // the peer ends when its stdin closes
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

    // Every event printed so far (pumps the process' output, not the event loop).
    QList<QJsonObject> events()
    {
        readLines();
        return m_events;
    }

    QList<QJsonObject> events(const QString &name)
    {
        QList<QJsonObject> out;
        for (const QJsonObject &e : events())
            if (e.value(QLatin1String("event")).toString() == name)
                out << e;
        return out;
    }

    // Waits, running the caller's event loop, until `count` events match.
    bool waitFor(const std::function<bool(const QJsonObject &)> &match, int count, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (true) {
            int n = 0;
            for (const QJsonObject &e : events())
                if (match(e))
                    ++n;
            if (n >= count)
                return true;
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(20);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

private:
    void readLines()
    {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (doc.isObject())
                m_events << doc.object();
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QList<QJsonObject> m_events;
};

} // namespace nettest
