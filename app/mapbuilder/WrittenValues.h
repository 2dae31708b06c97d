#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

// The values a write asked of each network device, held until the device's
// read-back answers them. A value read that does not stand for the one
// asked is a mismatch; a value the read-back never answers is one too. The
// window shows what the device holds and says which property differs.
class WrittenValues
{
public:
    struct Mismatch
    {
        QString property; // as the window names it
        QString key;      // the model's key: a property name, or a ReportedValues key
        QString asked;
        QString read;
    };

    // One property write request: supply address -> serial texts, property -> value.
    void expect(const QHash<QString, QList<QString>> &devices, const QHash<QString, QString> &properties);
    // A supply's name or universe write (ReportedValues::name() or
    // universe()), read back by its discovery reply.
    void expectIdentity(quint64 serial, const QString &key, const QString &asked);
    // A value read of one device; true, with `mismatch` filled, when a value
    // was asked of it that the value read does not stand for. Either way
    // the asked value is used up.
    bool take(quint64 serial, const QString &key, const QString &read, Mismatch *mismatch);
    // What is still asked of a device after its read-back ended without an
    // answer for it: the properties, or with `identity` the name and
    // universe only. They are used up.
    QList<Mismatch> unanswered(quint64 serial, bool identity);
    bool asks(quint64 serial) const { return m_asked.contains(serial); }
    // Drops one value asked of a device: its write was not sent.
    void withdraw(quint64 serial, const QString &property);

private:
    struct Asked
    {
        QString key;
        QString value;
    };
    // Serial -> key in lower case -> the key as given and the value asked.
    QHash<quint64, QHash<QString, Asked>> m_asked;
};
