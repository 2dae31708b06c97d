#pragma once

#include "ZqTypes.h"

#include "dictionary/XmlNesting.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class DeviceDictionary;
class PropertyMapper;
class QDomDocument;
class QDomElement;

// Reads a map file, streamed, and publishes one offline JSON record per supply ("c")
// and per fixture ("l") that has a serial number and an address. A file that
// is no ordinary file (a pipe is opened without waiting), is larger than
// MAX_FILE_BYTES, is not well-formed, nests deeper than MAX_NESTING_DEPTH
// elements or whose root is not one element "map" publishes nothing;
// errorString() then tells why.
class ZqMapProcessor : public QObject
{
    Q_OBJECT

public:
    using SupplyAddresses = QHash<QString, QString>;
    using FieldOperation = std::function<void(ZqMapProcessor *, const QDomElement &, zq_device_t *, SupplyAddresses *)>;

    // A map nests four elements deep; the DOM parser's time grows steeply
    // with depth, so deeper documents are refused before it sees them.
    static constexpr int MAX_NESTING_DEPTH = XmlNesting::MAX_DEPTH;
    // The largest map file read, the window's bound: a larger one is refused
    // before a byte of it is read.
    static constexpr qint64 MAX_FILE_BYTES = qint64(64) * 1024 * 1024;

    ZqMapProcessor();

    bool loadFile(const QString &path);
    // The same for the file's bytes.
    bool loadData(const QByteArray &data);
    bool process(QDomDocument *doc);
    // Why the last load failed, e.g. "it does not exist"; empty after a success.
    QString errorString() const { return m_errorString; }

    // The deepest element nesting of an XML text as the parser reads it; the
    // count stops once `limit` is exceeded and returns limit + 1.
    static int nestingDepth(const QByteArray &data, int limit);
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
    bool read(const QByteArray &data);
    // Whether the bytes are well-formed with one root element "map", as
    // process() takes a document; else why not.
    static bool check(const QByteArray &data, QString *reason);
    void processRecord(const QDomElement &element);
    bool fail(const QString &reason);

    QHash<QString, QHash<QString, FieldOperation>> m_elements;
    QHash<QString, QString> m_recordTypes;
    PropertyMapper *m_propertyMapper = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    SupplyAddresses m_supplyAddresses;
    QString m_errorString;
};
