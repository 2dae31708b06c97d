#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

// The single light-output task: sends the pages' frames to the current
// light-output targets from a worker thread of its own.
class LightControlTask : public QObject
{
    Q_OBJECT

public:
    enum InterfaceType {
        ETHERNET = 0,
        USB = 1
    };
    Q_ENUM(InterfaceType)

    enum InterfaceProtocol {
        Vexa_v1 = 1,
        Vexa_v2 = 2
    };
    Q_ENUM(InterfaceProtocol)

    // One light-output target. The universe and the model flag take no part
    // in equality.
    struct OutputInterface
    {
        QString address; // supply IP address, or a USB DMX interface's uid in decimal
        quint64 serialNumber = 0;
        qint32 universe = 0;
        InterfaceType interfaceType = ETHERNET;
        InterfaceProtocol protocol = Vexa_v1;
        quint8 port = 0;
        bool model = false;

        bool operator==(const OutputInterface &other) const
        {
            return address == other.address && serialNumber == other.serialNumber
                && interfaceType == other.interfaceType && protocol == other.protocol && port == other.port;
        }
        bool operator!=(const OutputInterface &other) const { return !(*this == other); }
    };

    explicit LightControlTask(QObject *parent = nullptr);
};

// Consistent with OutputInterface::operator==.
inline size_t qHash(const LightControlTask::OutputInterface &target, size_t seed = 0)
{
    return qHashMulti(seed, target.address, target.serialNumber, int(target.interfaceType), int(target.protocol),
                      target.port);
}

Q_DECLARE_METATYPE(LightControlTask::OutputInterface)
