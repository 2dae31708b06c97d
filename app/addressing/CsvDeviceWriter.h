#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

// The three device requests of a CSV import. The program's writer sends
// them through the device write interface; tests give a scripted one.
class CsvDeviceWriter
{
public:
    virtual ~CsvDeviceWriter() = default;

    // One property by display name; true when every request was sent.
    virtual bool write(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
                       const QString &value) = 0;
    // Each returns the request's sequence number, 0 when nothing was sent.
    virtual quint32 setName(const QString &ipAddress, const QString &name) = 0;
    virtual quint32 setIpAddress(const QString &ipAddress, const QString &newIpAddress) = 0;
    // Reads back the "DMX Address" of fixtures behind one supply (serial text
    // -> address text from 1); returns the serials that did not answer with
    // the address they were given, and in `held` the address each of those
    // that answered holds instead. Writes get no acknowledgement, so this is
    // the only proof that a device took one.
    virtual QList<QString> unconfirmedAddresses(const QString &ipAddress, const QHash<QString, QString> &addresses,
                                                QHash<QString, QString> *held) = 0;
};
