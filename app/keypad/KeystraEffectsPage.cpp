/*
 * Builds the effects page and keeps the kind list, the stack of editors and the active scene of
 * SceneModel in step. A kind picked in the list goes into the active scene as a new effect; a
 * scene that changes or becomes active goes the other way, its effect's type choosing the editor
 * that loads it. The kind's number is the index in both list and stack, so their orders must
 * agree. Parameter changes reach the page as Scene::effectParamsChanged, which turns on Save and
 * Reset.
 */
#include "KeystraEffectsPage.h"

#include "ColorTreeAndFilterWidget.h"
#include "ColorWashEffectWidget.h"
#include "Comm.h"
#include "ControlPanelWidget.h"
#include "CustomWashEffectWidget.h"
#include "KeystraEffect.h"
#include "KeystraEffectFactory.h"
#include "KeystraFixedColorEffectWidget.h"
#include "RainbowWashEffectWidget.h"
#include "RandomColorEffectWidget.h"
#include "Scene.h"
#include "SceneModel.h"
#include "SystemConfiguration.h"
#include "VariableColorEffectWidget.h"
#include "ZQColorLibraryTreeView.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

using ZQColorPickerLib::ColorTreeAndFilterWidget;

// The order of the steps matters: addEditors needs the m_stack made by buildEditorColumn, and
// connectSignals comes after all of them because it looks up the editors and the colour tree.
KeystraEffectsPage::KeystraEffectsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("KeystraEffectsPage"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 300);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 20);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    splitter->setMinimumSize(360, 800);
    outer->addWidget(splitter);

    QLabel *title = buildEditorColumn(splitter);
    addEditors();
    buildKeypadColumn(splitter);
    title->setText(tr("Effect Settings"));
    fillKindList();
    connectSignals();

    // Starts on the first editor, the fixed colour one, with the tree visible. The spacer was
    // created expanding, so it is collapsed here to leave the height to the tree.
    m_stack->setCurrentIndex(0);
    m_spacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_colorTree->show();
    enableSaveAndReset(false);
}

// The title, the kind list and the editors' stack; returns the title.
QLabel *KeystraEffectsPage::buildEditorColumn(QSplitter *splitter)
{
    auto *left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("layoutWidget"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setObjectName(QStringLiteral("verticalLayoutKeystraEffects"));
    leftLayout->setSpacing(10);
    leftLayout->setContentsMargins(10, 10, 0, 0);
    auto *title = new QLabel(left);
    title->setObjectName(QStringLiteral("m_keystraEffectsTitle"));
    title->setAlignment(Qt::AlignCenter);
    leftLayout->addWidget(title);
    auto *line = new QFrame(left);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    leftLayout->addWidget(line);
    auto *kindRow = new QHBoxLayout;
    kindRow->setObjectName(QStringLiteral("horizontalLayoutKeystraEffects"));
    kindRow->setSpacing(10);
    auto *kindLabel = new QLabel(tr("Effect:"), left);
    kindLabel->setObjectName(QStringLiteral("m_keystraEffectsLabel"));
    kindRow->addWidget(kindLabel);
    m_kindList = new QComboBox(left);
    m_kindList->setObjectName(QStringLiteral("m_keystraEffectsComboBox"));
    kindRow->addWidget(m_kindList);
    kindRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    leftLayout->addLayout(kindRow);
    m_stack = new QStackedWidget(left);
    m_stack->setObjectName(QStringLiteral("m_keystraEffectsStackedWidget"));
    leftLayout->addWidget(m_stack);
    return title;
}

// One editor per kind, at the kind's index in the stack.
void KeystraEffectsPage::addEditors()
{
    auto *fixed = new KeystraFixedColorEffectWidget(nullptr, FixedColor);
    fixed->setObjectName(QStringLiteral("m_keystraFixedColorWidget"));
    auto *variable = new VariableColorEffectWidget(nullptr, VariableColor);
    variable->setObjectName(QStringLiteral("m_variableColorEffectWidget"));
    auto *wash = new ColorWashEffectWidget(nullptr, ColorWash);
    wash->setObjectName(QStringLiteral("m_colorWashWidget"));
    auto *rainbow = new RainbowWashEffectWidget(nullptr, RainbowWash);
    rainbow->setObjectName(QStringLiteral("m_rainbowWashEffectWidget"));
    auto *custom = new CustomWashEffectWidget(nullptr, CustomWash);
    custom->setObjectName(QStringLiteral("m_customWashEffectWidget"));
    auto *random = new RandomColorEffectWidget(nullptr, RandomColor);
    random->setObjectName(QStringLiteral("m_randomColorEffectWidget"));
    // The editors have no parent until addWidget hands them to the stack, which then owns them.
    // Their order must follow the values of KeystraEffectType, since setEffectPage uses a kind
    // directly as the stack index.
    for (QWidget *editor : std::initializer_list<QWidget *>{fixed, variable, wash, rainbow, custom, random})
        m_stack->addWidget(editor);
}

// The on-screen keypad above the colour library tree.
void KeystraEffectsPage::buildKeypadColumn(QSplitter *splitter)
{
    auto *right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("layoutWidget_2"));
    m_rightLayout = new QVBoxLayout(right);
    m_rightLayout->setObjectName(QStringLiteral("verticalLayoutKeystraKeypadAndTree"));
    m_rightLayout->setSpacing(0);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_keypad = new ControlPanelWidget(right);
    m_keypad->setObjectName(QStringLiteral("m_keystraKeypadWidget"));
    m_rightLayout->addWidget(m_keypad);
    m_colorTree = new ColorTreeAndFilterWidget(right);
    m_colorTree->setObjectName(QStringLiteral("m_colorTreeAndFilter"));
    m_colorTree->setMinimumSize(0, 0);
    m_rightLayout->addWidget(m_colorTree);
    m_spacer = new QSpacerItem(5, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_rightLayout->addItem(m_spacer);
}

void KeystraEffectsPage::fillKindList()
{
    {
        const QSignalBlocker blocker(m_kindList);
        m_kindList->clear();
        for (int kind = 0; kind <= RandomColor; ++kind)
            m_kindList->addItem(EffectTypeToString(static_cast<KeystraEffectType>(kind)));
    }
    auto *view = new QListView(m_kindList);
    m_kindList->setView(view);
    // Only after setView does view->window() give the combo box's popup container; before that it
    // is the window around the combo box, and the flags would land there.
    view->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
}

void KeystraEffectsPage::connectSignals()
{
    Comm *comm = Comm::Instance();
    SceneModel *scenes = SceneModel::Instance();
    connect(m_keypad, &ControlPanelWidget::signalResetScene, this, &KeystraEffectsPage::handleResetScene);
    connect(m_keypad, &ControlPanelWidget::signalSaveScene, this, &KeystraEffectsPage::handleSaveScene);
    connect(SystemConfiguration::Instance(), &SystemConfiguration::brightnessChangedExternal, comm,
            &Comm::setBrightness);
    connect(m_kindList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &KeystraEffectsPage::handleEffectsIndexChanged);
    connect(comm, &Comm::activeSceneIndexChanged, this, &KeystraEffectsPage::handleControlPanelChangedActiveSceneIndex);
    connect(scenes, &SceneModel::effectParamsChanged, comm, &Comm::handleEffectParamsChanged);
    connect(scenes, &SceneModel::effectChanged, comm, &Comm::handleEffectChanged);
    // Rows without a scene are skipped. The connections belong to the Scene objects found now; one
    // created later gets none from this loop.
    for (int row = 0; row < 8; ++row) {
        if (Scene *scene = scenes->getScene(row)) {
            connect(scene, &Scene::effectChanged, this, &KeystraEffectsPage::handleSceneChangedEffect);
            connect(scene, &Scene::effectParamsChanged, this, &KeystraEffectsPage::handleEffectParametersChanged);
        }
    }
    // The static_cast below needs the widgets at both indices to be KeystraFixedColorEffectWidget
    // or derived from it, so a change to addEditors must keep that true.
    if (auto *tree = m_colorTree->getTreeView()) {
        connect(tree, &ZQColorPickerLib::ZQColorLibraryTreeView::colorItemClicked, this,
                &KeystraEffectsPage::handleColorItemClicked);
        // The fixed and the variable colour editors clear the tree's selection.
        for (int kind : {FixedColor, VariableColor})
            connect(static_cast<KeystraFixedColorEffectWidget *>(m_stack->widget(kind)),
                    &KeystraFixedColorEffectWidget::clearPreviousColorSelection, tree,
                    &QAbstractItemView::clearSelection);
    }
}

KeystraEffectWidget *KeystraEffectsPage::editor(int kind) const
{
    return qobject_cast<KeystraEffectWidget *>(m_stack->widget(kind));
}

KeystraEffectWidget *KeystraEffectsPage::currentEditor() const
{
    return qobject_cast<KeystraEffectWidget *>(m_stack->currentWidget());
}

void KeystraEffectsPage::enableSaveAndReset(bool enabled)
{
    m_keypad->enableSaveButton(enabled);
    m_keypad->enableResetButton(enabled);
}

void KeystraEffectsPage::setEffectPage(int kind)
{
    m_stack->setCurrentIndex(kind);
    if (kind == FixedColor || kind == VariableColor || kind == CustomWash) {
        m_colorTree->show();
        m_spacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        m_colorTree->hide();
        m_spacer->changeSize(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
    }
    // A spacer's changeSize does not tell the layout that holds it; the new size takes effect once
    // the layout is invalidated.
    m_rightLayout->invalidate();
    // Showing a page must not count as picking a kind: unblocked, a new index would call
    // handleEffectsIndexChanged, which replaces the active scene's effect when its type differs.
    const QSignalBlocker blocker(m_kindList);
    m_kindList->setCurrentIndex(kind);
}

// The page is switched first, so that currentEditor is the editor for this effect's kind when
// setData is called.
void KeystraEffectsPage::loadIntoEditor(KeystraEffect *effect)
{
    setEffectPage(effect->type());
    if (KeystraEffectWidget *editor = currentEditor())
        editor->setData(effect);
}

// Picking ColorWash while the scene holds a FixedColor effect replaces that effect and enables
// Save and Reset; picking the kind the scene already has keeps the effect and its values. The
// editor is loaded by handleSceneChangedEffect, when the scene emits effectChanged.
void KeystraEffectsPage::handleEffectsIndexChanged(int index)
{
    setEffectPage(index);
    SceneModel *scenes = SceneModel::Instance();
    Scene *scene = scenes->getScene(scenes->activeSceneIndex());
    if (!scene)
        return;
    if (!scene->effect() || scene->effect()->type() != index) {
        scene->setEffect(
            KeystraEffectFactory::Instance()->getEffectForType(static_cast<KeystraEffectType>(index), nullptr), true);
        enableSaveAndReset(true);
    }
}

// Every connected scene reports here, but the editor shows the active one, so a change in another
// scene is ignored.
void KeystraEffectsPage::handleSceneChangedEffect(Scene *scene)
{
    SceneModel *scenes = SceneModel::Instance();
    const int active = scenes->activeSceneIndex();
    if (active < 0 || scenes->getScene(active) != scene || !scene->effect())
        return;
    loadIntoEditor(scene->effect());
}

void KeystraEffectsPage::handleEffectParametersChanged(Scene *)
{
    enableSaveAndReset(true);
}

// A report of another index makes that scene active and loads its effect. A report of the index
// already active depends on the toggled flag. With scene 2 active and the flag false, a report of
// 2 only sets the flag and returns; the next report of 2 finds it true, clears it and reloads the
// editor.
void KeystraEffectsPage::handleControlPanelChangedActiveSceneIndex(int sceneIndex)
{
    SceneModel *scenes = SceneModel::Instance();
    if (sceneIndex == scenes->activeSceneIndex() && !scenes->activeSceneToggled()) {
        scenes->setActiveSceneToggled(true);
        return;
    }
    scenes->setActiveSceneIndex(sceneIndex);
    scenes->setActiveSceneToggled(false);
    Scene *scene = scenes->getScene(sceneIndex);
    // The stack has no editor for a type above RandomColor. The active index and the flag are
    // already updated here, while the page stays as it was.
    if (!scene || !scene->effect() || scene->effect()->type() > RandomColor)
        return;
    setEffectPage(scene->effect()->type());
    if (KeystraEffectWidget *editor = currentEditor()) {
        editor->clearPreviousSelection();
        editor->setData(scene->effect());
    }
    // Done last because loading can change the effect: RandomColorEffectWidget::setData writes
    // back a speed it had to limit. A resulting Scene::effectParamsChanged would otherwise leave
    // the buttons on without a user edit.
    enableSaveAndReset(false);
}

// Without an active scene nothing changes. With a scene that has no effect, the current editor
// stays and only the buttons are turned off.
void KeystraEffectsPage::initializeToActiveScene()
{
    SceneModel *scenes = SceneModel::Instance();
    Scene *scene = scenes->getScene(scenes->activeSceneIndex());
    if (!scene)
        return;
    if (scene->effect())
        loadIntoEditor(scene->effect());
    enableSaveAndReset(false);
}

void KeystraEffectsPage::handleResetScene()
{
    SceneModel *scenes = SceneModel::Instance();
    const int index = scenes->activeSceneIndex();
    Comm::Instance()->revert(index, scenes->getScene(index));
    // With the flag true, the next activeSceneIndexChanged for this index gets past the early
    // return in handleControlPanelChangedActiveSceneIndex and reloads the editor. It is set before
    // getScene so that it already holds for any report following that call.
    scenes->setActiveSceneToggled(true);
    Comm::Instance()->getScene(index);
    enableSaveAndReset(false);
}

void KeystraEffectsPage::handleSaveScene()
{
    SceneModel *scenes = SceneModel::Instance();
    Comm::Instance()->apply(scenes->getScene(scenes->activeSceneIndex()));
    enableSaveAndReset(false);
}

void KeystraEffectsPage::handleColorItemClicked(ZQColor color, QString uid)
{
    if (KeystraEffectWidget *editor = currentEditor())
        editor->setColorItemClicked(color, uid);
}
