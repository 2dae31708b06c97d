/*
 * Forwards write requests to one lazily fetched write interface and returns its results unchanged.
 * The address check, which reports its end by a signal, is turned into a blocking call that
 * returns the failed serials.
 */
#include "VexaCsvDeviceWriter.h"

#include "AddressProgrammingCheck.h"
#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"

#include <QEventLoop>

VexaWriteInterface *VexaCsvDeviceWriter::writeInterface()
{
    // The pointer is kept for later requests and is not deleted here.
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

QList<QString> VexaCsvDeviceWriter::unconfirmedAddresses(const QString &ipAddress,
                                                         const QHash<QString, QString> &addresses,
                                                         QHash<QString, QString> *held)
{
    // Nothing to check: held is left untouched.
    if (addresses.isEmpty())
        return {};
    // The check reads one fixture at a time with its own time-outs; the GUI
    // thread keeps handling events (and the replies) meanwhile.
    AddressProgrammingCheck check(VexaReadInterface::getInstance());
    QEventLoop loop;
    // Connected before start() so that the end of the check can stop the loop.
    QObject::connect(&check, &AddressProgrammingCheck::finished, &loop, &QEventLoop::quit);
    check.start(ipAddress, addresses);
    // User input is held back until the loop ends, so a click is not handled in the middle of the
    // check.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (held)
        *held = check.heldAddresses();
    return check.failedSerials();
}
