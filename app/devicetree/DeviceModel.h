#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

class DeviceItem;
class MapModel;

// The device tree's source model: one column, networks at the top level,
// data supplies under their network, ports under their supply and fixtures
// under their port. It follows the map model through its signals.
class DeviceModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static const QString FixtureMimeType;

    explicit DeviceModel(QObject *parent = nullptr);
    ~DeviceModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A null model is ignored.
    void setMapModel(MapModel *model);
    MapModel *getMap() const;

    // The index's item, or the root for an invalid index.
    DeviceItem *getItem(const QModelIndex &index) const;
    int getChildCount(const QModelIndex &index) const;
    int getGrandChildCount(const QModelIndex &index) const;
    bool isDataSupply(const QModelIndex &index) const;
    bool isPort(const QModelIndex &index) const;
    bool isFixture(const QModelIndex &index) const;
    // The first supply or fixture row, depth first, that carries the uid.
    QModelIndex getModelIndexByUid(quint64 uid) const;

    // Inserts a network row at the top unless a top-level row of that name exists.
    void addNetwork(const QString &name, QString ip, QString subnet);
    // Removes the top-level row of exactly that name.
    bool removeNetwork(const QString &name);
    // Every name handed to addNetwork, in call order.
    QStringList networkNames() const { return m_networkNames; }

    // Announces the values that the light handlers stored since the last
    // call: one dataChanged per parent over the changed rows. Runs by itself
    // once control returns to the event loop.
    void flushChangedRows();
    // Adds the rows of the lights announced since the last call, one
    // insertion per port. Runs by itself once control returns to the event
    // loop, and before any lookup by uid.
    void flushPendingLights();

public slots:
    void handleNewDataSupply(quint64 uid);
    void handleNewLight(quint64 uid);
    void handleDeletedLight(quint64 uid);
    void handleUpdatedDataSupply(quint64 uid);
    void handleUpdatedLight(quint64 uid);
    void handleUpdatedLightProperty(quint64 uid, QString name, QString value);
    // Discards every row under the network row of that name.
    void handleClearModel(QString name);

private:
    using RoleValues = QList<QPair<int, QVariant>>;

    QModelIndex indexOfItem(DeviceItem *item) const;
    // The item getModelIndexByUid finds, or null.
    DeviceItem *itemByUid(quint64 uid) const;
    DeviceItem *topLevelRow(const QString &name) const;
    DeviceItem *supplyRow(quint64 supplyUid) const;
    // Appends one row under `parent` that views first see with its values set.
    DeviceItem *appendRow(DeviceItem *parent, const RoleValues &values);
    // The port row of a light, made when missing; null without a supply row.
    DeviceItem *portRowFor(quint64 supplyUid, quint8 port);
    // Stores through the item and keeps the uid index in step.
    bool storeValue(DeviceItem *item, const QVariant &value, int role);
    void indexItem(DeviceItem *item);
    void unindexItem(DeviceItem *item);
    void unindexSubtree(DeviceItem *item);
    // The row's DeviceItem::Unconfirmed flags from its supply's or light's marks.
    int unconfirmedOf(const DeviceItem *item) const;
    // Stores at once and announces with the next flushChangedRows.
    void storeDeferred(DeviceItem *item, const QVariant &value, int role);

    DeviceItem *m_root;
    QPointer<MapModel> m_mapModel;
    QStringList m_networkNames;
    // Supply and fixture rows by uid.
    QHash<quint64, QList<DeviceItem *>> m_uidIndex;
    QSet<DeviceItem *> m_changedRows;
    bool m_flushQueued = false;
    QList<quint64> m_pendingLights;
    QSet<quint64> m_pendingUids;
    bool m_lightsQueued = false;
    bool m_addingLights = false;
};
