/*
 * Checks how the effects page keeps the kind list, the stacked editors, the colour tree and the
 * Save and Reset buttons in step with the active scene. No keypad double is used: the tests place
 * effects in SceneModel and call the page's handlers directly, as if the keypad had reported a
 * scene index. Page and model are shared by the tests and keep their state from one to the next,
 * so the declared order matters, and most tests work on a scene row of their own to stay
 * independent.
 */
#include "ColorTreeAndFilterWidget.h"
#include "ControlPanelSM.h"
#include "ControlPanelWidget.h"
#include "KeystraEffectFactory.h"
#include "KeystraEffectsPage.h"
#include "KeystraFixedColorEffect.h"
#include "KeystraFixedColorEffectWidget.h"
#include "KeystraRandomColorEffect.h"
#include "RainbowWashEffect.h"
#include "Scene.h"
#include "SceneModel.h"
#include "ZQColor.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

class tst_KeystraEffectsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void noActiveSceneChangesNothing();
    void kindChosen();
    void loadedKindMovesList();
    void reselectFlag();
    void resetReloads();
    void otherSceneEnablesSaveAndReset();
    void colourTreePerKind_data();
    void colourTreePerKind();
    void colourClickReachesEditor();
    void saveDisables();
    void cleanupTestCase();

private:
    QComboBox *kindList() const { return m_page->findChild<QComboBox *>(QStringLiteral("m_keystraEffectsComboBox")); }
    QStackedWidget *stack() const
    {
        return m_page->findChild<QStackedWidget *>(QStringLiteral("m_keystraEffectsStackedWidget"));
    }
    QWidget *tree() const { return m_page->findChild<QWidget *>(QStringLiteral("m_colorTreeAndFilter")); }
    bool saveEnabled() const
    {
        return m_page->findChild<QPushButton *>(QStringLiteral("m_pushButtonSave"))->isEnabled();
    }
    bool resetEnabled() const
    {
        return m_page->findChild<QPushButton *>(QStringLiteral("m_pushButtonReset"))->isEnabled();
    }
    // Puts a new effect of the given kind into the scene without making that scene active; the
    // page loads it when activate() reports the row.
    void giveEffect(int row, KeystraEffectType kind)
    {
        SceneModel::Instance()->getScene(row)->setEffect(
            KeystraEffectFactory::Instance()->getEffectForType(kind, nullptr), false);
    }
    // Makes row the active scene through two reports.
    void activate(int row)
    {
        m_page->handleControlPanelChangedActiveSceneIndex(row);
        // Reporting a row that is already active just raises the toggled flag, and the page loads
        // on the report after that. The second call is therefore made just in that case; for a
        // newly active row it would raise the flag instead of clearing it.
        if (SceneModel::Instance()->activeSceneIndex() == row && SceneModel::Instance()->activeSceneToggled())
            m_page->handleControlPanelChangedActiveSceneIndex(row);
    }

    KeystraEffectsPage *m_page = nullptr;
};

void tst_KeystraEffectsPage::initTestCase()
{
    // Test mode redirects the standard writable locations, so it is switched on before the page is
    // built and could read or write the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    m_page = new KeystraEffectsPage;
    m_page->resize(900, 900);
    m_page->show();
    // The tests ask isVisible() of the colour tree, which is true just while its window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

// List entries and stacked pages must have the same order, because one index selects both. This
// runs first, as it also checks the state of a fresh page: page 0, colour tree shown, both buttons
// disabled.
void tst_KeystraEffectsPage::form()
{
    QStringList texts;
    for (int i = 0; i < kindList()->count(); ++i)
        texts << kindList()->itemText(i);
    QCOMPARE(
        texts,
        (QStringList{"Fixed Color", "Variable Color", "Color Wash", "Rainbow Wash", "Custom Wash", "Random Color"}));
    QCOMPARE(stack()->count(), 6);
    const QStringList names{"m_keystraFixedColorWidget", "m_variableColorEffectWidget", "m_colorWashWidget",
                            "m_rainbowWashEffectWidget", "m_customWashEffectWidget",    "m_randomColorEffectWidget"};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(stack()->widget(i)->objectName(), names.at(i));
    QCOMPARE(stack()->currentIndex(), 0);
    QVERIFY(tree()->isVisible());
    QVERIFY(!saveEnabled());
    QVERIFY(!resetEnabled());
    QVERIFY(m_page->findChild<ControlPanelWidget *>(QStringLiteral("m_keystraKeypadWidget")));
}

void tst_KeystraEffectsPage::noActiveSceneChangesNothing()
{
    SceneModel::Instance()->setActiveSceneIndex(-1);
    // Save is enabled beforehand so that a change made without an active scene would show. It is
    // disabled again afterwards because the next test expects it that way.
    m_page->keypadWidget()->enableSaveButton(true);
    m_page->initializeToActiveScene();
    QVERIFY(saveEnabled());
    m_page->keypadWidget()->enableSaveButton(false);
}

void tst_KeystraEffectsPage::kindChosen()
{
    giveEffect(0, FixedColor);
    activate(0);
    QCOMPARE(stack()->currentIndex(), 0);
    QVERIFY(!saveEnabled());
    Scene *scene = SceneModel::Instance()->getScene(0);
    // Moving the list works like a user's choice: the active scene gets a new effect of that kind
    // with its starting values, here speed 10 and width 1, and the scene counts as changed.
    kindList()->setCurrentIndex(3);
    QCOMPARE(stack()->currentIndex(), 3);
    QVERIFY(!tree()->isVisible());
    auto *rainbow = qobject_cast<RainbowWashEffect *>(scene->effect());
    QVERIFY(rainbow);
    QCOMPARE(rainbow->speed(), 10);
    QCOMPARE(rainbow->width(), 1);
    QVERIFY(saveEnabled());
    QVERIFY(resetEnabled());
    // Loaded into the editor: an edit there reaches the new effect.
    QMetaObject::invokeMethod(stack()->widget(3), "setWidth", Q_ARG(int, 77));
    QCOMPARE(rainbow->width(), 77);
}

void tst_KeystraEffectsPage::loadedKindMovesList()
{
    giveEffect(1, RainbowWash);
    KeystraEffect *effect = SceneModel::Instance()->getScene(1)->effect();
    QSignalSpy listChanged(kindList(), qOverload<int>(&QComboBox::currentIndexChanged));
    activate(1);
    QCOMPARE(kindList()->currentText(), QStringLiteral("Rainbow Wash"));
    QCOMPARE(stack()->currentIndex(), 3);
    // Loading has to move the list silently. A change signal would look like a user's choice, and
    // as kindChosen() shows, such a choice replaces the scene's effect; the unchanged pointer and
    // the count of 0 rule that out.
    QCOMPARE(SceneModel::Instance()->getScene(1)->effect(), effect);
    QCOMPARE(listChanged.count(), 0);
}

void tst_KeystraEffectsPage::reselectFlag()
{
    giveEffect(2, RandomColor);
    activate(2);
    QCOMPARE(stack()->currentIndex(), 5);
    SceneModel *scenes = SceneModel::Instance();
    QVERIFY(!scenes->activeSceneToggled());
    // Show another page, then report the same index twice.
    m_page->setEffectPage(0);
    m_page->handleControlPanelChangedActiveSceneIndex(2);
    QVERIFY(scenes->activeSceneToggled());
    QCOMPARE(stack()->currentIndex(), 0);
    m_page->handleControlPanelChangedActiveSceneIndex(2);
    QVERIFY(!scenes->activeSceneToggled());
    QCOMPARE(stack()->currentIndex(), 5);
}

void tst_KeystraEffectsPage::resetReloads()
{
    giveEffect(3, ColorWash);
    activate(3);
    m_page->keypadWidget()->enableSaveButton(true);
    m_page->keypadWidget()->enableResetButton(true);
    m_page->setEffectPage(0);
    // Reset disables both buttons at once but leaves the reload to the next report of index 3.
    // That report finds the flag raised and brings back page 2, the colour wash editor.
    m_page->handleResetScene();
    QVERIFY(SceneModel::Instance()->activeSceneToggled());
    QVERIFY(!saveEnabled());
    QVERIFY(!resetEnabled());
    m_page->handleControlPanelChangedActiveSceneIndex(3);
    QCOMPARE(stack()->currentIndex(), 2);
}

void tst_KeystraEffectsPage::otherSceneEnablesSaveAndReset()
{
    giveEffect(4, FixedColor);
    activate(4);
    QVERIFY(!saveEnabled());
    giveEffect(5, RandomColor);
    // Scene 4 is active and scene 5 is edited: a change in a scene that is not on show must still
    // offer Save and Reset.
    qobject_cast<KeystraRandomColorEffect *>(SceneModel::Instance()->getScene(5)->effect())->setSaturation(3);
    QVERIFY(saveEnabled());
    QVERIFY(resetEnabled());
}

// The kinds are the shared list and stack indexes. Fixed, variable and custom take their colours
// from the tree; for the other three it is hidden.
void tst_KeystraEffectsPage::colourTreePerKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("treeShown");
    QTest::newRow("fixed") << 0 << true;
    QTest::newRow("variable") << 1 << true;
    QTest::newRow("wash") << 2 << false;
    QTest::newRow("rainbow") << 3 << false;
    QTest::newRow("custom") << 4 << true;
    QTest::newRow("random") << 5 << false;
}

void tst_KeystraEffectsPage::colourTreePerKind()
{
    QFETCH(int, kind);
    QFETCH(bool, treeShown);
    m_page->setEffectPage(kind);
    QCOMPARE(stack()->currentIndex(), kind);
    QCOMPARE(kindList()->currentIndex(), kind);
    QCOMPARE(tree()->isVisible(), treeShown);
}

void tst_KeystraEffectsPage::colourClickReachesEditor()
{
    giveEffect(0, FixedColor);
    activate(0);
    auto *fixed = qobject_cast<KeystraFixedColorEffect *>(SceneModel::Instance()->getScene(0)->effect());
    QVERIFY(fixed);
    QCOMPARE(stack()->currentIndex(), 0);
    m_page->handleColorItemClicked(ZQColor(QStringLiteral("#00ffff")), QString());
    // The effect keeps its colour as text, so the expected value is passed through ZQColor to get
    // the same spelling.
    QCOMPARE(fixed->color(), ZQColor(QStringLiteral("#00ffff")).aName());
}

void tst_KeystraEffectsPage::saveDisables()
{
    // Qt ignores clicks on a disabled button, so Save must be enabled before the click can have an
    // effect.
    m_page->keypadWidget()->enableSaveButton(true);
    m_page->keypadWidget()->enableResetButton(true);
    QTest::mouseClick(m_page->findChild<QPushButton *>(QStringLiteral("m_pushButtonSave")), Qt::LeftButton);
    QVERIFY(!saveEnabled());
    QVERIFY(!resetEnabled());
}

void tst_KeystraEffectsPage::cleanupTestCase()
{
    // The page goes first, while the state machine it works with still exists; then the machine is
    // deleted in its own thread and the end of that thread is awaited.
    delete m_page;
    ControlPanelSM *sm = ControlPanelSM::getInstance();
    QThread *thread = sm->thread();
    QSignalSpy ended(thread, &QThread::finished);
    QMetaObject::invokeMethod(sm, "deleteLater", Qt::QueuedConnection);
    QVERIFY(ended.wait(5000) || ended.count() == 1);
}

QTEST_MAIN(tst_KeystraEffectsPage)
#include "net_keystraeffectspage.moc"
