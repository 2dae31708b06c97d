#pragma once

#include <QModelIndex>
#include <QStandardItemModel>
#include <QStringList>

class DeviceItem;
class MapModel;

// The device tree's source model: one column, networks at the top level,
// supplies, ports and fixtures below them, with the roles of DeviceItem.
class DeviceModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit DeviceModel(QObject *parent = nullptr);

    // A null model is ignored.
    void setMapModel(MapModel *model);
    MapModel *getMapModel() const;

    // Inserts a network row at the top unless a top-level row of that name exists.
    void addNetwork(const QString &name, const QString &address, const QString &subnet);
    // Removes the first top-level row whose text starts with the name.
    bool removeNetwork(const QString &name);
    QStringList networkNames() const;

    DeviceItem *getItem(const QModelIndex &index) const;
    // The row of the supply or fixture with that uid, or an invalid index.
    QModelIndex getModelIndexByUid(quint64 uid) const;

public slots:
    // Removes the rows under the network row of that name.
    void handleClearModel(const QString &text);

private:
    MapModel *m_mapModel = nullptr;
    QStringList m_networkNames;
};
