#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtEndian>

// Helpers of the network tests (they run inside the test network).
namespace nettest {

// Runs `ip` with the arguments inside the test's own namespace.
inline bool ip(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("ip"), args) == 0;
}

// Calls `fn` on the thread of `object` and returns its result.
template <typename Object, typename Fn>
auto onThreadOf(Object *object, Fn fn)
{
    decltype(fn()) result{};
    if (QThread::currentThread() == object->thread())
        return fn();
    QMetaObject::invokeMethod(object, fn, Qt::BlockingQueuedConnection, &result);
    return result;
}

// A Vexa header (magic, version, type, sequence number; little-endian) and a body.
inline QByteArray vexaDatagram(quint16 type, quint32 sequence, const QByteArray &body = {}, quint16 version = 1)
{
    QByteArray out(12, '\0');
    qToLittleEndian<quint32>(0x4ADC0104u, out.data());
    qToLittleEndian<quint16>(version, out.data() + 4);
    qToLittleEndian<quint16>(type, out.data() + 6);
    qToLittleEndian<quint32>(sequence, out.data() + 8);
    return out + body;
}

} // namespace nettest
