#pragma once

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
};
