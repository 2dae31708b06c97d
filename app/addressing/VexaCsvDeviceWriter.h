#pragma once

#include "CsvDeviceWriter.h"

class VexaWriteInterface;

// Sends the import's requests through the process-wide write interface,
// taken on the first request (its creation brings up the network layer).
class VexaCsvDeviceWriter : public CsvDeviceWriter
{
public:
    bool write(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
               const QString &value) override;
    quint32 setName(const QString &ipAddress, const QString &name) override;
    quint32 setIpAddress(const QString &ipAddress, const QString &newIpAddress) override;
    QList<QString> unconfirmedAddresses(const QString &ipAddress, const QHash<QString, QString> &addresses,
                                        QHash<QString, QString> *held) override;

private:
    VexaWriteInterface *writeInterface();

    VexaWriteInterface *m_writeInterface = nullptr;
};
