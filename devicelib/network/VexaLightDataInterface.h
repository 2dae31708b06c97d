#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

class DeviceDictionary;
class NetworkManager;
class PropertyMapper;
class VexaMessageProcessor;

// Process-wide sender of light data (DMX-out and port-out frames) and of
// identify requests over the Vexa protocol. Send only; every operation
// returns true when the network manager wrote the datagram.
class VexaLightDataInterface : public QObject
{
    Q_OBJECT

public:
    static VexaLightDataInterface *getInstance();
    static void requestDelete(VexaLightDataInterface *instance);

    // Puts the DMX null start code in front of `data`. Note the order flags, port.
    bool sendDMXLightData(const QString &destination, const QByteArray &data, quint8 flags, quint8 port,
                          quint16 timerValue, quint32 universe);
    bool sendDMXFrame(const QString &destination, quint8 port, quint8 flags, quint16 timerValue, quint32 universe,
                      const QByteArray &buffer);
    bool sendRawLightData(const QString &destination, const QByteArray &buffer);
    // Flags: priority in bits 7-4, the first flag in bit 2, the third in bit 1;
    // the second flag selects start code 0xFFF0 instead of 0x0000.
    bool sendPortOutLightData(const QString &destination, quint8 port, const QByteArray &data, quint8 priority,
                              bool firstFlag, bool secondFlag, bool thirdFlag);
    // Only the low 8 bits of `flags` go out.
    bool sendPortOutLightData(const QString &destination, quint32 universe, quint8 port, quint16 flags,
                              quint16 startCode, const QByteArray &data);
    // One port's frame of a batch; fields as in the six-argument form.
    struct PortOutFrame
    {
        QString destination;
        quint32 universe = 0xFFFFFFFFu;
        quint8 port = 0;
        quint16 flags = 0;
        quint16 startCode = 0;
        QByteArray data;
    };
    // The frames of several ports (every port of a supply, or of several
    // supplies) at once, a new sequence number each, handed to the network
    // manager in one call. Result i is true when frame i was written.
    QList<bool> sendPortOutLightData(const QList<PortOutFrame> &frames);
    bool sendPacketToDevice(const QString &destination, const QByteArray &bytes);
    // Broadcasts the same sync frame every time (built on the first call).
    bool sendPortOutSync();
    bool identifyLight(const QString &destination, const QString &serialNumber, bool on, bool forceHighlight);

    // The flags byte of the seven-argument port-out form.
    static quint8 packPortOutFlags(quint8 priority, bool firstFlag, bool thirdFlag);

private:
    VexaLightDataInterface();
    ~VexaLightDataInterface() override;

    bool sendFrame(const QString &destination, const QByteArray &frame);

    static VexaLightDataInterface *s_instance;

    std::unique_ptr<VexaMessageProcessor> m_processor;
    DeviceDictionary *m_dictionary = nullptr;
    PropertyMapper *m_propertyMapper = nullptr;
    NetworkManager *m_networkManager = nullptr;
    std::once_flag m_syncOnce;
    QByteArray m_syncFrame;
};

Q_DECLARE_METATYPE(VexaLightDataInterface::PortOutFrame)
