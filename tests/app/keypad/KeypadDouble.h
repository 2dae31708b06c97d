/*
 * Runs a helper script as a child process in a separate network namespace and steers it over a
 * local socket. start() adds the address, launches the script and waits for its ready file; after
 * that call() can reach it. Every command goes through call(), which opens a new connection,
 * writes one line of JSON and reads one line back. stop() asks the script to quit and kills it if
 * it stays, and the destructor calls stop().
 */
#pragma once

// Starts tools/keypaddouble/keypaddouble.py on TCP port 80 of an extra
// address of the simulator namespace and talks to its control socket.
// Only inside the test network (run-in-testnet.sh).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

class KeypadDouble
{
public:
    // An address of the simulator's subnet that no simulated device takes
    // (host 200 unless told).
    static QString keypadIp(quint32 host = 200)
    {
        const QHostAddress local(qEnvironmentVariable("VEXA_TESTNET_LOCAL_IP", "198.51.100.1"));
        const int prefix = qEnvironmentVariableIntValue("VEXA_TESTNET_PREFIX");
        // An unset prefix reads as 0 and takes the /24 mask, which also avoids a shift by 32,
        // undefined in C++. host has to fit the bits the mask leaves free, at most 255 for /24.
        const quint32 mask = prefix > 0 ? (0xffffffffu << (32 - prefix)) : 0xffffff00u;
        return QHostAddress((local.toIPv4Address() & mask) | host).toString();
    }
    static QString localIp() { return qEnvironmentVariable("VEXA_TESTNET_LOCAL_IP"); }
    static QString strangerIp() { return qEnvironmentVariable("VEXA_TESTNET_STRANGER_IP"); }
    static bool inTestNetwork() { return qEnvironmentVariable("VEXA_TESTNET") == QLatin1String("1"); }

    static bool addSimulatorAddress(const QString &ip)
    {
        const QString prefix = qEnvironmentVariable("VEXA_TESTNET_PREFIX", "24");
        QProcess ip_;
        // With replace the command succeeds whether or not the address is already there, so it can
        // be repeated.
        ip_.start(
            "ip",
            {"-n", qEnvironmentVariable("VEXA_TESTNET_SIM_NS"), "addr", "replace", ip + "/" + prefix, "dev", "sim0"});
        return ip_.waitForFinished(5000) && ip_.exitCode() == 0;
    }

    // Runs a program inside the simulator namespace.
    static QStringList inSimulator(const QStringList &command)
    {
        return QStringList{"netns", "exec", qEnvironmentVariable("VEXA_TESTNET_SIM_NS")} + command;
    }

    // At keypadIp(host); a second double takes another host.
    bool start(quint32 host = 200)
    {
        m_ip = keypadIp(host);
        if (!inTestNetwork() || !addSimulatorAddress(m_ip))
            return false;
        const QString dir = qEnvironmentVariable("VEXA_TESTNET_DIR", QDir::tempPath());
        // Process id and host keep parallel test programs and a second double from sharing a
        // socket.
        const QString tag = QString::number(QCoreApplication::applicationPid()) + "-" + QString::number(host);
        m_control = dir + "/keypad-" + tag + ".sock";
        const QString ready = dir + "/keypad-" + tag + ".ready";
        // A ready file left by an earlier process with the same id would end the wait below too
        // soon.
        QFile::remove(ready);
        const QString script = qEnvironmentVariable("VEXA_SOURCE_DIR") + "/tools/keypaddouble/keypaddouble.py";
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("ip",
                        inSimulator({"/usr/bin/python3", script, "serve", "--ip", m_ip, "--control", m_control,
                                     "--ready", ready, "--stranger", strangerIp()}));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(ready) && waited.elapsed() < 10000 && m_process.state() != QProcess::NotRunning)
            QThread::msleep(20);
        // After a timeout the child may still run; stop() or the destructor ends it.
        return QFile::exists(ready);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        call({{"cmd", "quit"}});
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    ~KeypadDouble() { stop(); }

    QString ip() const { return m_ip; }

    // Returns an empty object when it cannot connect or gets no valid JSON, so records() then
    // looks the same as an empty log.
    QJsonObject call(const QJsonObject &request) const
    {
        QLocalSocket socket;
        socket.connectToServer(m_control);
        if (!socket.waitForConnected(3000))
            return {};
        socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
        socket.flush();
        QByteArray line;
        QElapsedTimer waited;
        waited.start();
        while (!line.endsWith('\n') && waited.elapsed() < 5000) {
            // bytesAvailable() comes first, because waitForReadyRead() waits for new data, not for
            // bytes already buffered. A reply may come in pieces, so reading goes on until the
            // newline or 5 s.
            if (socket.bytesAvailable() || socket.waitForReadyRead(100))
                line += socket.readAll();
        }
        return QJsonDocument::fromJson(line).object();
    }

    QJsonArray records() const { return call({{"cmd", "log"}}).value("records").toArray(); }
    void clear() const { call({{"cmd", "clear"}}); }
    void script(QJsonObject script) const
    {
        // The object was taken by value, so the caller's copy stays without cmd.
        script.insert("cmd", "script");
        call(script);
    }
    void notify(const QString &from, quint16 port, const QByteArray &payload) const
    {
        call({{"cmd", "notify"},
              {"from", from},
              {"to", localIp()},
              {"port", port},
              {"hex", QString::fromLatin1(payload.toHex())}});
    }

    // Waits (processing events) until the double has recorded n requests.
    QJsonArray waitForRecords(int n, int ms) const
    {
        QElapsedTimer waited;
        waited.start();
        QJsonArray all = records();
        // After ms the result may hold fewer than n records, so its size still needs checking.
        // Events run between polls so that code in this thread can send its requests.
        while (all.size() < n && waited.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
            all = records();
        }
        return all;
    }

private:
    QString m_ip;
    QString m_control;
    QProcess m_process;
};
