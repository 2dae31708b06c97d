#pragma once

#include <QAbstractListModel>
#include <QList>

class Scene;

// The eight keypad scenes (rows 0 to 5 for show buttons 1 to 6) and the row
// the keypad reports as active.
class SceneModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int SceneCount = 8;

    static SceneModel *Instance();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The scene of a row, null outside 0 to 7.
    Scene *getScene(int row) const;

    // Active row, -1 for none.
    int activeSceneIndex() const { return m_activeSceneIndex; }
    void setActiveSceneIndex(int index) { m_activeSceneIndex = index; }
    // Set when the active row is to be selected again rather than stopped.
    bool activeSceneToggled() const { return m_activeSceneToggled; }
    void setActiveSceneToggled(bool toggled) { m_activeSceneToggled = toggled; }

signals:
    void effectParamsChanged(Scene *scene);
    void effectChanged(Scene *scene);

private:
    SceneModel();
    bool isOwnRow(const QModelIndex &index) const;

    QList<Scene *> m_scenes;
    int m_activeSceneIndex = 0;
    bool m_activeSceneToggled = false;
};
