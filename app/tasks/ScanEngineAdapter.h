/*
 * Lets code written against TaskScanEngine drive a ScanEngineV2 without knowing that class, which
 * is only forward-declared here. Requests pass through the overrides, and results return through
 * the signals inherited from the base.
 */
#pragma once

#include "TaskScanEngine.h"

class ScanEngineV2;

// The library's scan engine behind the task's scan-engine seam.
class ScanEngineAdapter : public TaskScanEngine
{
    Q_OBJECT

public:
    explicit ScanEngineAdapter(bool limitedBroadcast, QObject *parent = nullptr);
    ~ScanEngineAdapter() override;

    void setScanId(const QString &id) override;
    void scan(const QStringList &categories, int propertyListId) override;
    void scanEthernetDevices(const QStringList &categories, int propertyListId) override;
    void scanLights(const QStringList &addresses, const QStringList &categories, int propertyListId) override;
    void readDevices(const QList<Device> &devices, const QStringList &categories, int propertyListId) override;
    void pause(const QStringList &addresses) override;
    void resume(const QStringList &addresses) override;
    void abort() override;

private:
    // Set once in the constructor and owned through the QObject parent link, so it must not be
    // deleted separately.
    ScanEngineV2 *m_engine = nullptr;
};
