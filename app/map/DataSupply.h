/*
 * Keeps one supply's state as loaded from a map file, set by the user or reported by a device, and
 * hands out composed frames as signals or as a recording. The light uids are the lasting record;
 * the Light pointers are a cache beside them, and m_lightPtrsValid says whether it still fits.
 * Ports are stored by index, while m_redirect leads from a zero-based port number to that index,
 * so it is rebuilt once the numbers are known. Loading can run inside the constructor, so its
 * messages are kept for the model that takes the supply later.
 */
#pragma once

#include "DataSupplyModeEnum.h"
#include "DataSupplyPortTypeEnum.h"
#include "DataSupplyTypeEnum.h"
#include "MapFileNode.h"
#include "ReportedValues.h"

#include <QBuffer>
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class DeviceDictionary;
class Light;
class MapFileWriter;
class MapModel;
class PropertyMapper;
class QSaveFile;

// One controller, power/data supply or USB DMX interface: identity, ports
// with their 512-byte DMX buffers, the uids of its lights and its property
// values. Per frame it composes its lights into the port buffers and emits
// one frame signal per port (or records the frame to a file).
class DataSupply : public QObject
{
    Q_OBJECT

public:
    static constexpr int PortBufferSize = 512;
    // The largest count that the quint8 of getPortCount and setPortCount can carry; 256 would wrap
    // to 0.
    static constexpr int MaxPorts = 255;

    // A type entry in element replaces the type argument, because load assigns m_type from it.
    DataSupply(DataSupplyTypeEnum type, QDomElement *element);
    // Defined out of line because QSaveFile is only forward declared here: the unique_ptr holding
    // it needs the complete type where it is destroyed.
    ~DataSupply() override;

    virtual bool operator<(DataSupply &other);

    bool setMap(MapModel *model);
    MapModel *map() const { return m_map; }

    // Identity and network.
    quint64 uid() const { return m_uid; }
    void setUID(quint64 uid) { m_uid = uid; }
    DataSupplyTypeEnum type() const { return m_type; }
    // The kind a device's reply says this supply is.
    void setType(DataSupplyTypeEnum type) { m_type = type; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    // What of this supply a device reported (marked by DeviceReply only);
    // the rest is a file's or the user's. A value set here is the user's.
    ReportedValues &reported() { return m_reported; }
    const ReportedValues &reported() const { return m_reported; }
    void setIPAddress(const QHostAddress &address);
    QString getIPAddress() const;
    bool identified() const { return m_identified; }
    void setIdentified(bool identified) { m_identified = identified; }
    bool missing() const { return m_missing; }
    void setMissing(bool missing) { m_missing = missing; }
    // A string literal picks this overload, not the QString one, since it converts to const char *
    // without a user-defined conversion. Text has to be wrapped in a QString to reach the other.
    void setMacAddress(const char *bytes);
    void setMacAddress(const QString &mac) { m_mac = mac; }
    QString getMacString() const { return m_mac; }
    // Dropping the mark makes the value the user's, so code that stores a device's universe has to
    // mark it after this call, not before. load assigns m_universe directly and leaves the marks
    // alone.
    void setUniverseNumber(quint32 universe)
    {
        m_reported.unmark(ReportedValues::universe());
        m_universe = universe;
    }
    quint32 getUniverseNumber() const { return m_universe; }
    void setSerialNumber(quint64 serial) { m_serialNumber = serial; }
    quint64 getSerialNumber() const { return m_serialNumber; }
    QString getSerialNumberString() const;
    void setVersion(quint16 version) { m_version = version; }
    quint16 getVersion() const { return m_version; }
    void setVersionString(const char *text);
    void setVersionString(const QString &text) { m_versionString = text; }
    QString getRawVersionString() const { return m_versionString; }
    QString getVersionString() const;
    QString getFirmwareVersion() const;
    void setDeviceFamily(const char *text);
    void setDeviceFamily(const QString &family) { m_deviceFamily = family; }
    QString getDeviceFamily() const { return m_deviceFamily; }
    void setNetworkAdapter(const QString &adapter) { m_networkAdapter = adapter; }
    QString getNetworkAdapter() const { return m_networkAdapter; }
    void setNetworkAdapterName(const QString &name) { m_networkAdapterName = name; }
    QString getNetworkAdapterName() const { return m_networkAdapterName; }
    void setNetworkAdapterSubnet(const QString &subnet) { m_networkAdapterSubnet = subnet; }
    QString getNetworkAdapterSubnet() const { return m_networkAdapterSubnet; }
    void setDevice_discovery_index(const qint64 &index) { m_discoveryIndex = index; }
    qint64 getDevice_discovery_index() const { return m_discoveryIndex; }
    bool isUsbType() const { return m_type == DATASUPPLY_USB; }

    // Ports (indexes below getPortCount()).
    quint8 getPortCount() const { return quint8(m_ports.size()); }
    void setPortCount(quint8 count);
    quint8 getPortNumber(int index) const;
    void setPortNumber(int index, quint8 number);
    quint8 getPortType(int index) const;
    void setPortType(int index, quint8 type);
    quint16 getPortStartCode(int index) const;
    quint32 getPortFlags(int index) const;
    void setPortFlags(int index, quint32 flags);
    quint32 getPortLength(int index) const;
    const unsigned char *getPortBuffer(int index) const;
    // Needed after port numbers change, since m_redirect is a stored table. With ports numbered 1
    // and 4, zero-based number 0 leads to index 0, 3 leads to index 1, and 1 and 2 give -1.
    void buildPortRedirect();
    // Zero-based port number -> port index; -1 for a number no port has.
    int redirectedPortIndex(int zeroBasedPortNumber) const;
    int getPortRedirectSize() const { return int(m_redirect.size()); }
    bool isNodalic() const;
    void appendToPortFlags(quint8 flags);
    void removeFromPortFlags(quint8 flags);
    int getNodeCount(quint8 port);
    // Fixed at 512 and independent of m_dmxBufSize, which can hold another value.
    int getNumChannels() const { return PortBufferSize; }
    void setMaxChannel(int channel);
    int getDMXBufSize() const { return m_dmxBufSize; }

    // Lights.
    QList<quint64> getLights() const { return m_lightUids; }
    QList<Light *> getAllLights() const;
    QList<Light *> getLightsOnPort(quint8 port);
    QList<quint64> getLightUidsOnPort(quint8 port) const;
    void buildLightPtrList();
    Light *getLight(int port, int channel);
    void updateLightNumbers();
    unsigned getDMXStartAddress() const;
    QRect getDataSupplyLightBoundRect() const;

    // Properties.
    void setProperty(QString name, QString value);
    // An unknown name gives a null string, so hasProperty is what tells a missing property from an
    // empty one.
    QString getProperty(const QString &name) const { return m_properties.value(name); }
    bool hasProperty(const QString &name) const { return m_properties.contains(name); }
    void removeProperty(QString name) { m_properties.remove(name); }
    // The names come in hash order, which is arbitrary; a caller that needs a stable order has to
    // sort them.
    QList<QString> getPropertiesList() const { return m_properties.keys(); }
    void copyProperties(DataSupply *other);
    void processProperties() {}

    // Copying and relay mode.
    bool supportsClone() const { return true; }
    DataSupply *clone(int dx, int dy);
    // Relay switching is part of the supply's interface but no supply here
    // can do it: setRelayMode only logs that, and the mode stays off.
    bool supportsRelayMode() const { return true; }
    bool getRelayMode() const { return m_relayMode; }
    void setRelayMode(bool relay);

    // Frame output.
    bool setAllLights(quint8 value);
    void shrinkBuffers();
    int getPortLastUsedChannel(quint8 port);
    void setPriority(quint8 priority) { m_priority = priority; }
    quint8 getPriority() const { return m_priority; }
    void setOutputEnabled(bool enabled) { m_outputEnabled = enabled; }
    bool getOutputEnabled() const { return m_outputEnabled; }
    bool setMode(DataSupplyModeEnum mode, QString fileName);
    DataSupplyModeEnum getMode() const { return m_mode; }
    void aboutToOpenFile();
    void aboutToCloseFile();
    void writeFrameToFile();
    // Whether the last aboutToCloseFile wrote and committed the whole file.
    bool lastRecordingSaved() const { return m_lastRecordingSaved; }

    // Map file "c" element.
    QDomElement getDomElement(QDomDocument doc) const;
    void writeElement(MapFileWriter &writer) const;
    void load(QDomElement *element);
    void load(const MapFileNode &element);
    void parsePortList(QDomNodeList nodes);
    void parsePorts(const MapFileNode::Range &nodes);
    static QHash<QString, int> initParseMap();
    static const QHash<QString, int> s_parseMap;

signals:
    void msg(const QString &s);
    void updatedDataSupply(quint64 uid);
    void updatedDataSupplyProperty(quint64 uid, QString name, QString value);
    void updatedLightProperty(quint64 uid, QString name, QString value);
    void signalSendDmxFrame(QString ip, quint16 startCode, quint16 timerVal, QByteArray dmxData);
    void signalSendBroadcastDmxFrame(quint32 universe, quint16 startCode, quint16 timerVal, QByteArray dmxData);
    // flags has 16 bits here but 32 in Port, so a port flag above bit 15 cannot travel with this
    // signal.
    void signalSendPortOut(QString ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                           QByteArray dmxData);
    void signalSendBroadcastPortOut(quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                                    QByteArray dmxData);
    void signalSendSACNData(QString ip, QByteArray dmxData);
    void signalSendArtNetData(QString ip, QByteArray dmxData);
    // Addressed by serial number and port index, not by ip; a port number has to go through
    // redirectedPortIndex first.
    void signalSendBufferByUSBPortIndex(quint64 serialNumber, int portIndex, QByteArray dmxData);

public slots:
    void addLight(quint64 l);
    void removeLight(quint64 l);
    bool lightsOff();
    bool lightsOn();
    void setDMXBufSize(int size);
    bool updateLights();

private:
    // Held through unique_ptr, so a Port keeps its address when m_ports reallocates.
    struct Port
    {
        // One-based. Reading a file turns 0 into 1, so number - 1 does not go below zero for a
        // loaded port.
        quint8 number = 1;
        quint8 type = 1;
        // Follows from type when a port list is read, and is not saved, so the two have to change
        // together.
        quint16 startCode = 0;
        quint32 flags = 0;
        quint32 length = PortBufferSize;
        // Has no initialiser of its own: the bytes are zero after std::make_unique<Port>(), which
        // value-initialises, but indeterminate after a plain new Port.
        unsigned char buffer[PortBufferSize];
    };

    void readPortListElement(const MapFileNode &node);
    void readPropertiesElement(const MapFileNode &node);
    void emitFrames();
    void closeRecordingFile();

    // The 32-bit pattern widened to 64 bits, 0x00000000FFFFFFFF and not all ones; a comparison
    // with quint64(-1) would not match it. load hands the same value to readHex64.
    quint64 m_uid = 0xFFFFFFFFu;
    DataSupplyTypeEnum m_type;
    QString m_name;
    ReportedValues m_reported;
    QHostAddress m_ip;
    bool m_identified = false;
    bool m_missing = false;
    QString m_mac;
    quint32 m_universe = 0;
    quint64 m_serialNumber = 0xFFFFFFFFu;
    quint16 m_version = 1;
    QString m_versionString;
    QString m_deviceFamily;
    QString m_networkAdapter;
    QString m_networkAdapterName;
    QString m_networkAdapterSubnet;
    qint64 m_discoveryIndex = 0;
    bool m_outputEnabled = true;
    quint8 m_priority = 0;
    DataSupplyModeEnum m_mode = DATASUPPLY_MODE_LIVE;
    bool m_relayMode = false;
    // Saved and loaded as a plain number; the port buffers stay at PortBufferSize whatever it
    // says.
    int m_dmxBufSize = 12;
    MapModel *m_map = nullptr;
    // Keyed by the property name the mapper gives, not by the token used in the file.
    QHash<QString, QString> m_properties;
    QStringList m_loadMessages; // read before the supply had a model

    std::vector<std::unique_ptr<Port>> m_ports;
    // Zero-based port number -> port index, -1 where no port has the number.
    std::vector<int> m_redirect;

    // Kept in file order and written back in that order. Loading appends without looking for
    // duplicates, so a uid listed twice stays listed twice.
    QList<quint64> m_lightUids;
    std::vector<Light *> m_lightPtrs;
    // Code that changes m_lightUids has to clear this, as load does for each uid it appends;
    // otherwise m_lightPtrs would still describe the old list.
    bool m_lightPtrsValid = false;
    bool m_lightPtrsUnique = false; // no light listed twice

    // QSaveFile writes to a temporary file and replaces the target on commit, so a recording that
    // is not committed leaves an existing file as it was.
    std::unique_ptr<QSaveFile> m_recordFile;
    std::unique_ptr<QBuffer> m_frameBuffer;
    quint32 m_frameCount = 0;
    bool m_lastRecordingSaved = false;

    // Has no default and is used without a null check while properties are read, so it must be set
    // before load runs. The same holds for m_dictionary when the element is written.
    PropertyMapper *m_propertyMapper;
    DeviceDictionary *m_dictionary;
};
