#pragma once

#include "DataSupplyTypeEnum.h"
#include "NetworkInfo.h"
#include "RelayMode.h"

#include <QByteArray>
#include <QDomElement>
#include <QDomNode>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class DataSupply;
class MapFileNode;
class MapFileTree;
class QXmlStreamReader;
class Group;
class Light;

// The in-memory model of one installation: owns every supply, light and group
// under a 64-bit uid, cascades deletions into supplies and groups, reads and
// writes the map file, and relays its objects' signals as its own.
class MapModel : public QObject
{
    Q_OBJECT

public:
    // Name of the group the live-effects page keeps for its selection.
    static const QString SelectionGroupName;

    MapModel();
    explicit MapModel(const QString &fileName);
    ~MapModel() override;

    // Seam for the uid counter's first value (rand() by default). Tests set it
    // to make uid collisions reproducible; it affects only the first call of a
    // run that has not yet seeded the counter, unless resetUidCounter is used.
    static void setUidSeedSource(std::function<quint64()> source);
    static void resetUidCounter();

    static DataSupply *createDataSupply(DataSupplyTypeEnum type);
    quint64 getUniqueID() const;
    bool addDataSupply(DataSupply *supply);
    // A held supply a device answered for: it takes the reply's values and
    // network, and keeps its lights and other values.
    void moveDataSupply(DataSupply *held, const DataSupply *found);
    bool addLight(Light *light);
    // A light the model holds stands behind this supply: it takes the
    // supply's uid and the supply lists it; a supply that listed it before
    // lets it go. Nothing when either is not in the model.
    void attachLight(quint64 lightUid, quint64 supplyUid);
    bool addGroup(Group *group);
    bool loadDataSupply(DataSupply *supply);
    bool loadLight(Light *light);
    bool loadGroup(Group *group);

    void deleteLight(quint64 uid);
    void deleteGroup(quint64 uid);
    void deleteDataSupply(quint64 uid, bool deleteLights);
    void updateGroups();
    bool clear();
    void clearImageFile();

    DataSupply *getDataSupply(quint64 uid) const;
    Light *getLight(quint64 uid) const;
    Group *getGroup(quint64 uid) const;
    QHash<quint64, Light *> getLights() const { return m_lights; }
    QHash<quint64, Group *> getGroups() const { return m_groups; }
    QHash<quint64, DataSupply *> getDataSupplys() const { return m_supplies; }
    Light *getPrimaryLightBySerialNumber(quint64 serial);
    QList<Light *> getAllLightsOnFixture(quint64 serial);
    QList<Light *> getNodeLightsOnFixture(Light *light);
    DataSupply *getVexaDataSupplyByIP(const QString &ip) const;
    QSet<DataSupply *> getDataSupplyOnNIC(QString adapter);
    QList<DataSupply *> getDataSupplyOnNICByNetworkName(QString name);
    Group *getGroupByName(const QString &name);
    QRect getLightBoundRect() const;
    bool isEmpty();
    // Groups that lost a child since the last updateGroups.
    QSet<Group *> groupsToRebuild() const { return m_groupsToRebuild; }
    // Called by a stored group whenever its children change.
    void noteGroupChildrenChanged();

    void groupLightsPerHXU(const QList<quint64> &supplyUids);
    void turnOffAllLights();
    void updateLightPosition(quint64 uid);

    bool getSim() const { return m_sim; }
    void setSim(bool sim) { m_sim = sim; }
    bool postSync() const { return m_postSync; }
    void setPostSync(bool on);
    void enableOutput(bool on);
    bool getOutputEnabled() const { return m_outputEnabled; }
    bool getUseTintlock3() const { return m_useTintlock3; }
    void setUseTintlock3(bool on) { m_useTintlock3 = on; }
    QString getImageFile() const { return m_imageFile; }
    void setImageFile(const QString &file) { m_imageFile = file; }
    QString getMapVersion() const { return m_mapVersion; }
    QRect loadedFileDimensions() const { return m_loadedFileDimensions; }

    // Map file.
    bool loadFromFile(QString fileName, const NetworkInfo &network);
    bool loadFromString(QString text, bool secondary);
    bool createFromDomNode(QDomNode node, NetworkInfo network);
    bool saveToFile(QString fileName);
    bool saveToFile(QString fileName, QList<unsigned long long> supplyUids, QList<unsigned long long> lightUids);
    // The document text a save writes (whole model).
    QByteArray saveToByteArray();
    // Why the last load or save failed, in words for the user; empty after
    // one that succeeded.
    QString lastError() const { return m_lastError; }
    // What the last load did with the file's supplies and lights: those the
    // model already held were not added. Held as a file's or the user's
    // entries they were updated where they are; held with values their
    // devices reported they keep those, take the file's others, and the
    // file's other values of the devices are listed, one line per supply or
    // light.
    struct LoadReport
    {
        int suppliesAdded = 0;
        int lightsAdded = 0;
        QList<quint64> suppliesHeld;
        int lightsHeld = 0;
        QList<quint64> suppliesKept;
        int lightsKept = 0;
        // The file's cells of fixtures whose cells their devices report are
        // counted with lightsKept while the model holds as many; those beyond
        // are not added, one line each in refused.
        int lightsRefused = 0;
        QStringList refused;
        QStringList differences;
    };
    LoadReport lastLoadReport() const { return m_lastLoadReport; }

    // The largest map file read: 15 000 lights with 20 properties each and
    // their groups take 8 MB, so this leaves room for several times the
    // largest installation the model is laid out for.
    static constexpr qint64 MaxMapFileBytes = qint64(64) * 1024 * 1024;

    // Relay mode, handed on to the supplies (which only log that they
    // cannot switch relays); kept as part of the model's interface, no
    // page calls it.
    void setGroupRelayMode(bool relay, const QList<quint64> &groups);
    void getGroupRelayModes(QList<RelayMode> &modes) const;
    void setDataSupplyRelayMode(bool relay, quint64 supplyUid);
    bool getDataSupplyRelayMode(quint64 supplyUid, RelayMode &mode);

public slots:
    void updateLights();

signals:
    void msg(const QString &s);
    void newDataSupply(quint64 uid);
    void newGroup(quint64 uid);
    void newLight(quint64 uid);
    void newImageFile();
    void updatedDataSupply(quint64 uid);
    void updatedLight(quint64 uid);
    void updatedLightPosition(quint64 uid);
    void updatedLightProperty(quint64 uid, QString name, QString value);
    void updatedGroup(quint64 uid);
    void deletedGroup(quint64 uid);
    void deletedLight(quint64 uid);
    // Just before the supply object goes.
    void deletedDataSupply(quint64 uid);
    void clearedMap();
    void progressStarted(int min, int max, QString text);
    void progressUpdated(int value);
    void progressTextChanged(QString text);
    void signalSendDmxFrame(QString ip, quint16 startCode, quint16 timerVal, QByteArray dmxData);
    void signalSendPortOut(QString ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                           QByteArray dmxData);
    void signalSendPortOutSync();
    void signalSendBufferByUSBPortIndex(quint64 serialNumber, int portIndex, QByteArray dmxData);

private:
    void handOnUpdatedLight(quint64 uid);
    QByteArray buildDocument(const QList<DataSupply *> &supplies, const QList<Light *> &lights,
                             const QList<Group *> &groups, int total);
    bool writeDocument(const QString &fileName, const QByteArray &text);
    bool createFromNode(const MapFileNode &node, const NetworkInfo &network);
    void readSupplyElement(const MapFileNode &element, const NetworkInfo &network, QList<quint64> *added);
    // The fixtures whose cells their devices report, by serial number, with
    // the cells the model holds of each and those of the file met so far.
    struct ReportedFixture
    {
        const Light *primary = nullptr;
        int heldCells = 0;
        int fileCells = 0;
    };
    void readLightElement(const MapFileNode &element, const QList<quint64> &newSupplies,
                          QHash<quint64, ReportedFixture> *reportedFixtures, QList<quint64> *added);
    void mergeSupply(DataSupply *held, const DataSupply *fromFile);
    void mergeLight(Light *held, const Light *fromFile);
    void noteDifferences(const QString &name, const QString &serial, const QStringList &values);
    void readGroupElement(const MapFileNode &element, QList<quint64> *added);
    static int truncToInt(double value);
    static bool readNodes(QXmlStreamReader &reader, MapFileTree *tree, qsizetype sizeHint);
    static QString nestingRefusal();
    static QString notAMapFile(const QString &error, int line, int column);
    void ensureHolders();
    QSet<Group *> groupsHolding(quint64 uid);
    void invalidateGroupsHolding(quint64 uid);
    void removeFromHolders(Group *group);
    bool removeHeldChild(Group *group, quint64 uid);
    void dropGroupCycles();

    QHash<quint64, Light *> m_lights;
    QHash<quint64, Group *> m_groups;
    QHash<quint64, DataSupply *> m_supplies;
    // The supplies again, for the frame pass: walking the reserved hash
    // visits every bucket.
    QVector<DataSupply *> m_supplyList;
    QSet<Group *> m_groupsToRebuild;
    QString m_imageFile;
    QRect m_loadedFileDimensions;
    bool m_sim = false;
    bool m_postSync = false;
    bool m_outputEnabled = false;
    bool m_useTintlock3 = false;
    QString m_mapVersion;
    QString m_lastError;
    LoadReport m_lastLoadReport;

    // Child uid to the groups listing it; rebuilt when a group's children
    // changed behind the model's back, kept up to date by the deletions.
    QHash<quint64, QVector<Group *>> m_holders;
    bool m_holdersValid = false;
    bool m_holdersLocked = false;
};
