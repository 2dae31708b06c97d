#pragma once

#include "ZqTypes.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class DeviceDictionary;
class PropertyMapper;
class QDomDocument;
class QDomElement;

// Reads a map file and publishes one offline JSON record per supply ("c")
// and per fixture ("l") that has a serial number and an address.
class ZqMapProcessor : public QObject
{
    Q_OBJECT

public:
    using SupplyAddresses = QHash<QString, QString>;
    using FieldOperation = std::function<void(ZqMapProcessor *, const QDomElement &, zq_device_t *, SupplyAddresses *)>;

    ZqMapProcessor();

    bool loadFile(const QString &path);
    bool process(QDomDocument *doc);
    void loadPropertiesMetadata(zq_device_t *dev);

    void setName(const QDomElement &element, zq_device_t *dev, SupplyAddresses *supplies);
    void setSerialSupply(const QDomElement &element, zq_device_t *dev, SupplyAddresses *supplies);
    void setAddrSupply(const QDomElement &element, zq_device_t *dev, SupplyAddresses *supplies);
    void setMacAddr(const QDomElement &element, zq_device_t *dev, SupplyAddresses *supplies);
    void setUniverse(const QDomElement &element, zq_device_t *dev, SupplyAddresses *supplies);
    void setVersion(const QDomElement &element, zq_device_t *dev, SupplyAddresses *supplies);
    void setProperties(const QDomElement &element, zq_device_t *dev, SupplyAddresses *supplies);
    void setSerialFixture(const QDomElement &element, zq_device_t *dev, SupplyAddresses *supplies);
    void setAddrFixture(const QDomElement &element, zq_device_t *dev, SupplyAddresses *supplies);

signals:
    void started(bool status);
    void finished(bool status);
    void publish(QString dev);

private:
    QHash<QString, QHash<QString, FieldOperation>> m_elements;
    QHash<QString, QString> m_recordTypes;
    PropertyMapper *m_propertyMapper = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    SupplyAddresses m_supplyAddresses;
};
