#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

// The values a property write asked of each network device, held until the
// device's read-back answers them. A value read that does not stand for the
// one asked is a mismatch: the window shows what the device holds and says
// which property differs.
class WrittenValues
{
public:
    struct Mismatch
    {
        QString property;
        QString asked;
        QString read;
    };

    // One write request: supply address -> serial texts, property -> value.
    void expect(const QHash<QString, QList<QString>> &devices, const QHash<QString, QString> &properties);
    // A value read of one device; true, with `mismatch` filled, when a value
    // was asked of it that the value read does not stand for. Either way
    // the asked value is used up.
    bool take(quint64 serial, const QString &property, const QString &read, Mismatch *mismatch);
    // Drops what is still asked of a device (its read-back ended).
    void forget(quint64 serial);
    // Drops one value asked of a device: its write was not sent.
    void withdraw(quint64 serial, const QString &property);

private:
    // Serial -> property name in lower case -> value asked.
    QHash<quint64, QHash<QString, QString>> m_asked;
};
