/*
 * Fills a fixed list of scenes once and relays their signals as the model's own, so a listener can
 * connect to the model alone. Reads and writes by index pass isOwnRow() first, and getScene()
 * reads through data().
 */
#include "SceneModel.h"

#include "Scene.h"

SceneModel *SceneModel::Instance()
{
    static SceneModel *instance = new SceneModel;
    return instance;
}

SceneModel::SceneModel()
    : QAbstractListModel(nullptr)
{
    qRegisterMetaType<Scene *>();
    // The rows go in as nulls first because setData() accepts only an index within m_scenes; the
    // Scene objects, children of the model, then take their places.
    beginInsertRows(QModelIndex(), 0, SceneCount - 1);
    for (int row = 0; row < SceneCount; ++row)
        m_scenes.append(nullptr);
    endInsertRows();
    for (int row = 0; row < SceneCount; ++row) {
        auto *scene = new Scene(this);
        setData(index(row, 0), QVariant::fromValue(scene), Qt::EditRole);
        connect(scene, &Scene::effectParamsChanged, this, &SceneModel::effectParamsChanged);
        connect(scene, &Scene::effectChanged, this, &SceneModel::effectChanged);
    }
}

int SceneModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_scenes.size());
}

QVariant SceneModel::data(const QModelIndex &index, int) const
{
    if (!isOwnRow(index))
        return QVariant();
    return QVariant::fromValue(m_scenes.at(index.row()));
}

bool SceneModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isOwnRow(index))
        return false;
    // The scene replaced is not deleted and the new one is not connected here; a value of another
    // type stores null.
    m_scenes[index.row()] = value.value<Scene *>();
    emit dataChanged(index, index, {});
    return true;
}

bool SceneModel::isOwnRow(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.column() == 0 && index.row() >= 0
        && index.row() < int(m_scenes.size());
}

Scene *SceneModel::getScene(int row) const
{
    if (row < 0 || row >= int(m_scenes.size()))
        return nullptr;
    return data(index(row, 0), Qt::DisplayRole).value<Scene *>();
}
