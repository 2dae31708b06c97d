/*
 * Puts a ScanEngineV2 behind the TaskScanEngine interface. Calls go down to the engine with their
 * arguments unchanged, and the engine's signals come back up as the adapter's own, linked once in
 * the constructor. The adapter holds nothing but the engine pointer, so scan state, ordering rules
 * and the handling of empty lists are all the engine's.
 */
#include "ScanEngineAdapter.h"

#include "access/ScanEngineV2.h"

ScanEngineAdapter::ScanEngineAdapter(bool limitedBroadcast, QObject *parent)
    : TaskScanEngine(parent)
    , m_engine(new ScanEngineV2(limitedBroadcast))
{
    // The engine is created without a parent and adopted here, so it is deleted with the adapter
    // and follows it when the adapter is moved to another thread.
    m_engine->setParent(this);
    // The completion and failure signals exist in two forms, with and without the scan id, so
    // qOverload has to name the form. Each form is linked to its own counterpart; leaving one out
    // would silence the listeners of that form only.
    connect(m_engine, qOverload<>(&ScanEngineV2::signalScanComplete), this,
            qOverload<>(&TaskScanEngine::signalScanComplete));
    connect(m_engine, qOverload<QString>(&ScanEngineV2::signalScanComplete), this,
            qOverload<QString>(&TaskScanEngine::signalScanComplete));
    connect(m_engine, qOverload<>(&ScanEngineV2::signalScanFailed), this,
            qOverload<>(&TaskScanEngine::signalScanFailed));
    connect(m_engine, qOverload<QString>(&ScanEngineV2::signalScanFailed), this,
            qOverload<QString>(&TaskScanEngine::signalScanFailed));
    connect(m_engine, &ScanEngineV2::signalLog, this, &TaskScanEngine::signalLog);
    connect(m_engine, &ScanEngineV2::signalMetrics, this, &TaskScanEngine::signalMetrics);
    connect(m_engine, &ScanEngineV2::signalReadPropertiesStarted, this, &TaskScanEngine::signalReadPropertiesStarted);
    connect(m_engine, &ScanEngineV2::signalReadDeviceEnd, this, &TaskScanEngine::signalReadDeviceEnd);
    connect(m_engine, &ScanEngineV2::signalReadThreadNotStarted, this, &TaskScanEngine::signalReadThreadNotStarted);
    connect(m_engine, &ScanEngineV2::signalDiscoveryRequestSent, this, &TaskScanEngine::signalDiscoveryRequestSent);
    connect(m_engine, &ScanEngineV2::signalLightDiscoveryRequestSent, this,
            &TaskScanEngine::signalLightDiscoveryRequestSent);
}

// Nothing to delete by hand: QObject's destructor removes the engine as a child.
ScanEngineAdapter::~ScanEngineAdapter() = default;

void ScanEngineAdapter::setScanId(const QString &id)
{
    m_engine->setScanId(id);
}

void ScanEngineAdapter::scan(const QStringList &categories, int propertyListId)
{
    m_engine->scan(categories, propertyListId);
}

void ScanEngineAdapter::scanEthernetDevices(const QStringList &categories, int propertyListId)
{
    m_engine->scanEthernetDevices(categories, propertyListId);
}

void ScanEngineAdapter::scanLights(const QStringList &addresses, const QStringList &categories, int propertyListId)
{
    m_engine->scanLights(addresses, categories, propertyListId);
}

void ScanEngineAdapter::readDevices(const QList<Device> &devices, const QStringList &categories, int propertyListId)
{
    m_engine->readDevices(devices, categories, propertyListId);
}

void ScanEngineAdapter::pause(const QStringList &addresses)
{
    m_engine->pause(addresses);
}

void ScanEngineAdapter::resume(const QStringList &addresses)
{
    m_engine->resume(addresses);
}

void ScanEngineAdapter::abort()
{
    m_engine->abort();
}
