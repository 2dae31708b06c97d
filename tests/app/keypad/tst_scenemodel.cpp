/*
 * Checks the scene list model and its scenes: rows and roles, the JSON a scene gives for its
 * effect, and the path of a change signal from effect to Scene to SceneModel. The model is a
 * singleton shared by the whole run, so tests that alter it put the old state back, while tests
 * about a single scene use a local one. A scene deletes an effect it gives up later, through the
 * event loop, so the tests wait for that or flush it.
 */
#include "ColorWashEffect.h"
#include "KeystraEffectFactory.h"
#include "Scene.h"
#include "SceneModel.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// Qt Test runs the slots in the order they are declared, so in a full run rowsAndScenes() sees the
// singleton before any other test has touched it.
class tst_SceneModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndScenes();
    void dataForEveryRole_data();
    void dataForEveryRole();
    void setDataOnlyEditRole();
    void freshScene();
    void setEffectSignals();
    void setEffectSameEffectKeepsIt();
    void relayOfParamChanges();
    void givenUpEffectIsDeletedAndSilent();
};

void tst_SceneModel::rowsAndScenes()
{
    SceneModel *model = SceneModel::Instance();
    QCOMPARE(model, SceneModel::Instance());
    QCOMPARE(model->rowCount(), 8);
    QCOMPARE(model->activeSceneIndex(), 0);
    QVERIFY(!model->activeSceneToggled());
    for (int row = 0; row < 8; ++row) {
        Scene *scene = model->getScene(row);
        QVERIFY(scene);
        QCOMPARE(scene->parent(), model);
    }
    // -1 and 8 lie just outside the rows 0 to 7 and must give null instead of reading past the
    // list.
    QCOMPARE(model->getScene(-1), nullptr);
    QCOMPARE(model->getScene(8), nullptr);
    QVERIFY(!model->getScene(6)->effect());
    QVERIFY(model->getScene(7)->url().isEmpty());
}

void tst_SceneModel::dataForEveryRole_data()
{
    QTest::addColumn<int>("role");
    QTest::newRow("display") << int(Qt::DisplayRole);
    QTest::newRow("edit") << int(Qt::EditRole);
    // A role with no meaning of its own: data() returns the scene whatever the role, as long as
    // the index is valid.
    QTest::newRow("user") << int(Qt::UserRole + 5);
}

void tst_SceneModel::dataForEveryRole()
{
    QFETCH(int, role);
    SceneModel *model = SceneModel::Instance();
    QCOMPARE(model->data(model->index(3, 0), role).value<Scene *>(), model->getScene(3));
    QVERIFY(!model->data(model->index(3, 1), role).isValid());
    QVERIFY(!model->data(QModelIndex(), role).isValid());
}

void tst_SceneModel::setDataOnlyEditRole()
{
    SceneModel *model = SceneModel::Instance();
    Scene *before = model->getScene(7);
    // Lives on the stack while the model holds a bare pointer to it. The last line of the test
    // therefore puts the former scene back before this one is destroyed.
    Scene other;
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QVERIFY(!model->setData(model->index(7, 0), QVariant::fromValue(&other), Qt::DisplayRole));
    QCOMPARE(model->getScene(7), before);
    QVERIFY(model->setData(model->index(7, 0), QVariant::fromValue(&other), Qt::EditRole));
    QCOMPARE(model->getScene(7), &other);
    QCOMPARE(changed.count(), 1);
    // The third argument of dataChanged lists the changed roles; by Qt's convention an empty list
    // means that any role may have changed.
    QVERIFY(changed.first().at(2).value<QList<int>>().isEmpty());
    QVERIFY(model->setData(model->index(7, 0), QVariant::fromValue(before), Qt::EditRole));
}

void tst_SceneModel::freshScene()
{
    Scene scene;
    QVERIFY(scene.JsonData(false).isEmpty());
    QCOMPARE(scene.JsonData(true), scene.JsonData(false));
    QCOMPARE(scene.data(true), QStringLiteral("{}"));
}

void tst_SceneModel::setEffectSignals()
{
    Scene scene;
    QSignalSpy changed(&scene, &Scene::effectChanged);
    auto *first = KeystraEffectFactory::Instance()->getEffectForType(ColorWash, nullptr);
    // With the flag off the effect is stored without a signal. The JSON then shows the values the
    // factory gave it, with keys in alphabetical order as QJsonObject keeps them.
    scene.setEffect(first, false);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(scene.effect(), first);
    QCOMPARE(scene.data(true),
             QStringLiteral(R"({"direction":"forward","duration":10,"effect_name":"color-wash",)"
                            R"("intensity":255,"saturation":255})"));

    auto *second = KeystraEffectFactory::Instance()->getEffectForType(RandomColor, nullptr);
    scene.setEffect(second, true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().value<Scene *>(), &scene);

    QPointer<KeystraEffect> watched(second);
    // Clearing the effect emits nothing even with the flag on, so the count stays at 1 from the
    // second effect. QTRY_VERIFY then runs the event loop until the deferred deletion has
    // happened.
    scene.setEffect(nullptr, true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(scene.effect(), nullptr);
    QTRY_VERIFY(watched.isNull());
}

void tst_SceneModel::setEffectSameEffectKeepsIt()
{
    Scene scene;
    auto *effect = KeystraEffectFactory::Instance()->getEffectForType(FixedColor, nullptr);
    scene.setEffect(effect, true);
    QSignalSpy changed(&scene, &Scene::effectChanged);
    QSignalSpy params(&scene, &Scene::effectParamsChanged);
    QPointer<KeystraEffect> watched(effect);
    scene.setEffect(effect, true);
    // Carries out any pending deleteLater() now. Had the scene scheduled its own effect for
    // deletion when given it a second time, the pointer would be null on the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watched.isNull());
    QCOMPARE(scene.effect(), effect);
    QCOMPARE(changed.count(), 0);
    // Still connected once: one change gives one relay.
    QMetaObject::invokeMethod(effect, "setColor", Q_ARG(QString, QStringLiteral("#0000ff")));
    QCOMPARE(params.count(), 1);
}

void tst_SceneModel::relayOfParamChanges()
{
    SceneModel *model = SceneModel::Instance();
    Scene *scene = model->getScene(2);
    auto *wash = static_cast<ColorWashEffect *>(KeystraEffectFactory::Instance()->getEffectForType(ColorWash, nullptr));
    QSignalSpy modelChanged(model, &SceneModel::effectChanged);
    QSignalSpy modelParams(model, &SceneModel::effectParamsChanged);
    scene->setEffect(wash, true);
    QCOMPARE(modelChanged.count(), 1);
    QCOMPARE(modelChanged.first().first().value<Scene *>(), scene);
    wash->setSpeed(30);
    QCOMPARE(modelParams.count(), 1);
    QCOMPARE(modelParams.first().first().value<Scene *>(), scene);
    // Setting 30 again changes nothing, so no second relay may reach the model.
    wash->setSpeed(30);
    QCOMPARE(modelParams.count(), 1);
    // Scene 2 belongs to the singleton; clearing it leaves no effect behind for later tests.
    scene->setEffect(nullptr, true);
}

void tst_SceneModel::givenUpEffectIsDeletedAndSilent()
{
    Scene scene;
    QSignalSpy params(&scene, &Scene::effectParamsChanged);
    auto *old = static_cast<ColorWashEffect *>(KeystraEffectFactory::Instance()->getEffectForType(ColorWash, nullptr));
    scene.setEffect(old, true);
    // Replacing the effect must both disconnect the old one and schedule it for deletion, even
    // though the new one is of the same type.
    scene.setEffect(KeystraEffectFactory::Instance()->getEffectForType(ColorWash, nullptr), true);
    QPointer<KeystraEffect> watched(old);
    old->setSpeed(99); // deletion is deferred; the scene no longer listens
    QCOMPARE(params.count(), 0);
    QTRY_VERIFY(watched.isNull());
}

// Nothing here needs a window, so a QCoreApplication is enough; its event loop also serves the
// deferred deletions.
QTEST_GUILESS_MAIN(tst_SceneModel)
#include "tst_scenemodel.moc"
