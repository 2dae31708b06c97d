#pragma once

#include "ColorCacheKey.h"
#include "Geometry.h"
#include "PropertyTable.h"
#include "ReportedValues.h"
#include "ZQColor.h"

#include <QCache>
#include <QColor>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstddef>

class DeviceDictionary;
class MapFileNode;
class MapFileWriter;
class MapModel;
class PropertyMapper;

// One addressable light node: identity, position, output configuration,
// device properties, and per frame the colour the effects composed on it
// and its DMX bytes.
class Light : public QObject
{
    Q_OBJECT

public:
    // Longest DMX run of a light: 5 channels x 2 bytes x duplication.
    static constexpr int MaxOutputBytes = 20;
    static constexpr int MaxRawChannels = 5;
    static constexpr int ColorCacheMaxCost = 10000;

    explicit Light(QDomElement *element = nullptr);
    ~Light() override;

    // Lights come from their own arena, side by side in the order made.
    static void *operator new(std::size_t size);
    static void operator delete(void *pointer, std::size_t size) noexcept;
    static void *operator new(std::size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept {}

    virtual bool operator<(Light &other);
    static bool compareX(const Light *a, const Light *b);
    static bool compareY(const Light *a, const Light *b);
    static bool compareDMX(const Light *a, const Light *b);

    void setMap(MapModel *model);
    MapModel *map() const { return m_map; }

    // Identity and addressing.
    quint64 uid() const { return m_uid; }
    void setUID(quint64 uid) { assignAndNotify(m_uid, uid); }
    QString name() const { return m_name; }
    // A name set here is the user's (or a file's) until the device's is marked.
    void setName(const QString &name)
    {
        m_reported.unmark(ReportedValues::name());
        assignAndNotify(m_name, name);
    }
    ReportedValues &reported() { return m_reported; }
    const ReportedValues &reported() const { return m_reported; }
    QString getLightNamePrefix() const { return m_namePrefix; }
    void setLightNamePrefix(const QString &prefix) { assignAndNotify(m_namePrefix, prefix); }
    quint64 serialNumber() const { return m_serialNumber; }
    void setSerialNumber(quint64 serial) { assignAndNotify(m_serialNumber, serial); }
    quint64 DataSupplyUID() const { return m_supplyUid; }
    void setDataSupplyUID(quint64 uid) { assignAndNotify(m_supplyUid, uid); }
    quint8 portNumber() const { return m_portNumber; }
    void setPortNumber(quint8 port) { assignAndNotify(m_portNumber, port); }
    quint32 lightNumber() const { return m_lightNumber; }
    void setLightNumber(quint32 number) { assignAndNotify(m_lightNumber, number); }
    quint64 fixtureUID() const { return m_fixtureUid; }
    void setFixtureUID(quint64 uid) { assignAndNotify(m_fixtureUid, uid); }
    int fixtureCode() const { return m_fixtureCode; }
    void setFixtureCode(int code) { assignAndNotify(m_fixtureCode, code); }
    int getLocationIndex() const { return m_locationIndex; }
    void setLocationIndex(int index) { m_locationIndex = index; }
    int channel() const { return m_channel; }
    void setChannel(int channel);
    Geometry geometry() const { return m_geometry; }
    void setGeometry(const Geometry &geometry);
    int getMaxChannel();

    // Configuration (device values of the property catalogue).
    unsigned getResolution() const { return m_resolution; }
    void setResolution(unsigned resolution);
    unsigned getDimmingCurve() const { return m_dimmingCurve; }
    void setDimmingCurve(unsigned curve);
    unsigned getColorControlMode() const { return m_colorControlMode; }
    void setColorControlMode(unsigned mode);
    unsigned getLedChemistry() const { return m_ledChemistry; }
    void setLedChemistry(unsigned chemistry);
    int getYWInputMode() const { return m_ywInputMode; }
    void setYWInputMode(int mode);
    bool getTrevikMultiChannelEnabled() const { return m_duplication; }
    void setTrevikMultiChannelEnabled(bool on);
    int getTintlockProfileId() const { return m_profileId; }
    void setTintlockProfileId(int id) { assignAndNotify(m_profileId, id); }
    int getTintlockIoMode() const { return m_tintlockIoMode; }
    void setTintlockIoMode(int mode) { assignAndNotify(m_tintlockIoMode, mode); }
    bool getTintlockEnabled() const { return m_tintlockEnabled; }
    void setTintlockEnabled(unsigned value) { m_tintlockEnabled = value == 4; }
    unsigned getTintlockEnabledMapValue() const { return m_tintlockEnabled ? 4 : 0; }

    int getRawChannelCount() const { return m_rawChannelCount; }
    int getBytesPerChannel() const { return m_bytesPerChannel; }
    int getChannelCount() const { return m_channelCount; }
    void recomputeLightConfiguration();

    // Properties and additional data.
    void setProperty(QString name, const QString &value);
    QString getProperty(const QString &name) const { return m_properties.value(name); }
    bool hasProperty(const QString &name) const { return m_properties.contains(name); }
    bool removeProperty(QString name) { return m_properties.remove(name) > 0; }
    QList<QString> getPropertiesList() const { return m_properties.keys(); }
    void setAdditionalDataValue(const QString &key, const QString &value) { m_additionalData.insert(key, value); }
    QString getAdditionalDataValue(const QString &key) const { return m_additionalData.value(key); }
    bool hasAdditionaDataItem(const QString &key) const { return m_additionalData.contains(key); }
    QList<QString> getAdditionalDataList() const { return m_additionalData.keys(); }
    void processProperties(const QString &name);
    bool hasPropertiesOfCategories(const QList<QString> &categories);
    // The names of those categories the light does not hold yet.
    QStringList missingPropertiesOfCategories(const QList<QString> &categories);
    void resetPropertyValues();

    // Node identity.
    bool isPrimaryLight() const;
    void createNodeID();
    QUuid getNodeID() const;

    bool isFixture() const;
    QString getSerialNumberString() const;
    bool supportsClone() const { return true; }
    Light *clone();
    void copyProperties(Light *other);
    void copySyncProperties(Light *other);

    // Per-frame colour composition and output.
    void addZQColorProperty(const ZQColor &color, int priority, double transparency, double weight);
    void setScreenColor(const QColor &color, int priority);
    void setTransparency(double alpha);
    void setBrightness(double factor);
    void postProcessProperties(bool save);
    void resetProperties();
    void outputProperties(unsigned char *buffer, int length);
    void inputProperties(const unsigned char *buffer, int length);
    const ZQColor &getZQColor() const { return m_color; }
    ZQColor &getWriteableZQColor() { return m_color; }
    void setZQColor(const ZQColor &color) { m_color = color; }
    bool hasZQColor() const { return m_color.isValid(); }
    QColor getScreenColor() const { return m_screenColor; }
    bool hasScreenColor() const { return m_screenColor.isValid(); }
    // Asks the processor ahead for the fields a screen repaint reads (the
    // colours and the white-only settings), for callers walking many lights.
    void prefetchScreenFields() const
    {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(&m_screenColor);
        __builtin_prefetch(&m_color);
        __builtin_prefetch(&m_ledChemistry);
        __builtin_prefetch(&m_rawChannelCount);
#endif
    }
    // The same for the fields a frame's composition and output read and
    // write (five cache lines: lights start on a line, see LightArena), and
    // for the two an effect's colour reads and writes.
    void prefetchFrameFields() const
    {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(&m_portNumber, 1);
        __builtin_prefetch(&m_color, 1);
        __builtin_prefetch(&m_isFirstColorOfFrame, 1);
        __builtin_prefetch(&m_lastOutputColor, 1);
        __builtin_prefetch(&m_blackOfKind);
#endif
    }
    void prefetchColorFields() const
    {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(&m_color, 1);
        __builtin_prefetch(&m_isFirstColorOfFrame, 1);
#endif
    }
    void setPriority(int priority) { m_priority = priority; }
    int getPriority() const { return m_priority; }

    // The class-wide converted-colour cache: made once, on the GUI thread,
    // and kept for the process; lights never create or destroy it elsewhere.
    static void ensureColorCache();
    static QCache<ColorCacheKey, QByteArray> *colorCache() { return s_colorCache; }

    // Map file "l" element.
    QDomElement getDomElement(QDomDocument doc) const;
    void writeElement(MapFileWriter &writer) const;
    void load(QDomElement *element);
    void load(const MapFileNode &element);
    static QHash<QString, int> initParseMap();
    static const QHash<QString, int> s_parseMap;

signals:
    void msg(const QString &s);
    void updatedLight(quint64 UID);
    void updatedLightPosition(quint64 UID);
    void updatedLightProperty(quint64 UID, QString propertyName, QString propertyValue);

private:
    // Sets a field and tells the listeners the light changed.
    template <typename T, typename V>
    void assignAndNotify(T &field, const V &value)
    {
        field = value;
        notifyUpdated();
    }
    void notifyUpdated();
    void notifyPositionUpdated();
    void notifyPropertyUpdated(const QString &name, const QString &value);
    void applyDeviceInfo();
    bool reservesFootprint() const;
    void resetOutputColor();
    void readPropertiesElement(const MapFileNode &node);
    void readAdditionalDataElement(const MapFileNode &node);
    ZQColor transparentBlack() const;
    ZQColor layOver(const ZQColor &top, const ZQColor &bottom, double weight) const;
    void writeConfigProperty(const QString &name, unsigned value);
    template <typename T>
    void setLayoutValue(T &field, const QString &name, T value);
    void packStartupChannel(const QString &name);
    int outputByteCount() const;

    // Per frame; what the frame walks read sits together, ahead of the rest,
    // in five cache lines: the settings, the colour, the frame's flags and
    // bytes, the last output colour, the reset's black.
    quint8 m_portNumber = 0;
    int m_channel = 0;
    MapModel *m_map = nullptr;
    bool m_duplication = false;
    int m_profileId = 0;
    bool m_tintlockEnabled = false;
    int m_rawChannelCount = 3;
    int m_bytesPerChannel = 1;
    int m_channelCount = 3;
    unsigned m_dimmingCurve = 0;
    unsigned m_ledChemistry = 0;
    ZQColor m_color;
    bool m_isFirstColorOfFrame = true;
    bool m_isFirstScreenColorOfFrame = true;
    bool m_blackTintlock = false;
    bool m_lastOutputTintlock3 = false; // m_cacheKey.tintlock3, beside the colour
    quint32 m_colorCount = 0;
    int m_priority = 0;
    int m_screenPriority = 0;
    unsigned char m_outputBytes[MaxOutputBytes] = {};
    int m_blackRawCount = 0;
    int m_blackProfile = 0;
    QColor m_screenColor;
    ZQColor m_lastOutputColor;
    ZQColor m_blackOfKind; // what resetProperties starts a frame from
    ColorCacheKey m_cacheKey;
    ZQColor m_savedColor;

    quint64 m_uid = 0;
    QString m_name;
    ReportedValues m_reported;
    QString m_namePrefix;
    quint64 m_serialNumber = 4294967295u;
    quint64 m_supplyUid = 0;
    quint32 m_lightNumber = 0;
    quint64 m_fixtureUid = 0;
    int m_fixtureCode = 0;
    int m_locationIndex = 0;
    Geometry m_geometry;

    unsigned m_resolution = 1;
    unsigned m_colorControlMode = 0;
    int m_ywInputMode = 1;
    int m_tintlockIoMode = 0;
    int m_footprint = 0; // of the last "Device Info" set, 0 when it gives none

    PropertyTable m_properties;
    QHash<QString, QString> m_additionalData;

    PropertyMapper *m_propertyMapper;
    DeviceDictionary *m_dictionary;

    static QCache<ColorCacheKey, QByteArray> *s_colorCache;
};
