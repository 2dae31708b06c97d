#include "VexaCsvDeviceWriter.h"

#include "access/VexaWriteInterface.h"

VexaWriteInterface *VexaCsvDeviceWriter::writeInterface()
{
    if (!m_writeInterface)
        m_writeInterface = VexaWriteInterface::getInstance();
    return m_writeInterface;
}

bool VexaCsvDeviceWriter::write(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
                                const QString &value)
{
    return writeInterface()->write(ipAddress, serialNumber, propertyName, value);
}

quint32 VexaCsvDeviceWriter::setName(const QString &ipAddress, const QString &name)
{
    return writeInterface()->setName(ipAddress, name);
}

quint32 VexaCsvDeviceWriter::setIpAddress(const QString &ipAddress, const QString &newIpAddress)
{
    return writeInterface()->setIpAddress(ipAddress, newIpAddress);
}
