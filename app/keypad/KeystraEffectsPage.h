#pragma once

#include "ZQColor.h"

#include <QWidget>

class ControlPanelWidget;
class KeystraEffect;
class KeystraEffectWidget;
class QComboBox;
class QLabel;
class QSpacerItem;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;
class Scene;

namespace ZQColorPickerLib {
class ColorTreeAndFilterWidget;
} // namespace ZQColorPickerLib

// The page on which the effects of the keypad's scenes are edited: the kind
// list and one editor per kind on the left, the on-screen keypad above the
// colour library tree on the right.
class KeystraEffectsPage : public QWidget
{
    Q_OBJECT

public:
    explicit KeystraEffectsPage(QWidget *parent = nullptr);

    void initializeToActiveScene();
    void setEffectPage(int kind);

    ControlPanelWidget *keypadWidget() const { return m_keypad; }
    KeystraEffectWidget *editor(int kind) const;

public slots:
    void handleSceneChangedEffect(Scene *scene);
    void handleEffectParametersChanged(Scene *scene);
    void handleColorItemClicked(ZQColor color, QString uid);
    void handleControlPanelChangedActiveSceneIndex(int sceneIndex);
    void handleEffectsIndexChanged(int index);
    void handleResetScene();
    void handleSaveScene();

private:
    QLabel *buildEditorColumn(QSplitter *splitter);
    void addEditors();
    void buildKeypadColumn(QSplitter *splitter);
    void fillKindList();
    void connectSignals();
    void enableSaveAndReset(bool enabled);
    KeystraEffectWidget *currentEditor() const;
    void loadIntoEditor(KeystraEffect *effect);

    QComboBox *m_kindList = nullptr;
    QStackedWidget *m_stack = nullptr;
    ControlPanelWidget *m_keypad = nullptr;
    ZQColorPickerLib::ColorTreeAndFilterWidget *m_colorTree = nullptr;
    QVBoxLayout *m_rightLayout = nullptr;
    QSpacerItem *m_spacer = nullptr;
};
