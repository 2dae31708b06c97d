#include "network/MBWInterface.h"

#include "network/MBWMessageProcessor.h"
#include "network/NetworkManager.h"

MBWInterface *MBWInterface::s_instance = nullptr;
NetworkManager *MBWInterface::m_networkManager = nullptr;

MBWInterface *MBWInterface::getInstance(NetworkManager *manager)
{
    m_networkManager = manager ? manager : NetworkManager::getInstance();
    if (!s_instance)
        s_instance = new MBWInterface();
    return s_instance;
}

MBWInterface::MBWInterface()
    : m_processor(std::make_unique<MBWMessageProcessor>())
{
    connect(m_networkManager, &NetworkManager::mbwMessageReceived, m_processor.get(),
            &MBWMessageProcessor::parseReceivedMessage, Qt::DirectConnection);
    connect(m_processor.get(), &MBWMessageProcessor::signalDiscoverReply, this, &MBWInterface::handleDiscoverReply,
            Qt::DirectConnection);
}

MBWInterface::~MBWInterface()
{
    disconnect(m_networkManager, nullptr, m_processor.get(), nullptr);
    disconnect(m_processor.get(), nullptr, this, nullptr);
    if (s_instance == this)
        s_instance = nullptr;
}

bool MBWInterface::discover(const QString &address)
{
    return m_networkManager->sendbroadcastpacket(address, MBWMessageProcessor::createDiscoverPacket(address),
                                                 Protocol::MBW);
}

void MBWInterface::handleDiscoverReply(QString ip, quint16 senderPort, quint16 commPort)
{
    Q_UNUSED(senderPort)
    emit signalDiscoveredController(ip, int(commPort));
}
