/*
 * Runs the effects page and its on-screen keypad against a KeypadDouble and judges the result
 * mainly by the requests the double has recorded. Mouse clicks and editor calls go in at the page,
 * Comm queues and sends the requests, and the tests read them back from the double. The record
 * grows until it is cleared, so a step first calls drain() and then clear(), otherwise late
 * requests from the step before would be counted. The page, the double and the singletons are set
 * up once and shared by both tests, which run in the order of their declaration.
 */
#include "KeypadDouble.h"

#include "ColorWashEffectWidget.h"
#include "Comm.h"
#include "ControlPanelSM.h"
#include "ControlPanelWidget.h"
#include "KeystraEffect.h"
#include "KeystraEffectsPage.h"
#include "Scene.h"
#include "SceneModel.h"
#include "SystemConfiguration.h"
#include "dictionary/TimeScale.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>

namespace {

// Filters by exact method and path and keeps the recorded order, so the last element is the latest
// matching request.
QJsonArray recordsFor(const QJsonArray &records, const QString &method, const QString &path)
{
    QJsonArray out;
    for (const QJsonValue &r : records) {
        const QJsonObject o = r.toObject();
        if (o.value("method").toString() == method && o.value("path").toString() == path)
            out.append(o);
    }
    return out;
}

} // namespace

// The on-screen keypad and the effects page against the keypad double.
class net_KeypadPageFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selectEditSaveReset();
    void dimWhileLevelsArrive();
    void cleanupTestCase();

private:
    void drain();
    QJsonArray waitFor(const QString &method, const QString &path, int n);

    KeypadDouble m_double;
    Comm *m_comm = nullptr;
    KeystraEffectsPage *m_page = nullptr;
};

void net_KeypadPageFlow::initTestCase()
{
    QVERIFY2(KeypadDouble::inTestNetwork(), "run inside tests/testnet/run-in-testnet.sh");
    QStandardPaths::setTestModeEnabled(true);
    TimeScale::setFactor(0.05);
    QVERIFY(m_double.start());
    m_comm = Comm::Instance();
    m_comm->setAddress(m_double.ip());
    // Scene indexes count from 0 and button URLs from 1: scene 2 reads and writes
    // /api/v1/button3.js, the path the tests below look for.
    for (int i = 0; i < 6; ++i)
        SceneModel::Instance()->getScene(i)->setUrl(QStringLiteral("/api/v1/button%1.js").arg(i + 1));
    m_page = new KeystraEffectsPage;
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

// An empty queue does not prove that the last request has been answered, so a further 300 ms of
// event processing lets replies and their follow-up work finish.
void net_KeypadPageFlow::drain()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_comm->queuedMessages().isEmpty(), 20000);
    QTest::qWait(300);
}

// Polls the double until at least n matching requests are there, or for 10 seconds. It does not
// fail by itself: on a timeout it returns the shorter list, and it may return more than n, so
// callers compare the size.
QJsonArray net_KeypadPageFlow::waitFor(const QString &method, const QString &path, int n)
{
    QElapsedTimer waited;
    waited.start();
    QJsonArray found;
    while (waited.elapsed() < 10000) {
        found = recordsFor(m_double.records(), method, path);
        if (found.size() >= n)
            break;
        // qWait keeps the event loop running; a plain sleep would block the GUI thread and the
        // work that has to lead to the request.
        QTest::qWait(30);
    }
    return found;
}

void net_KeypadPageFlow::selectEditSaveReset()
{
    SystemConfiguration::Instance()->setButtonMode(1);
    auto *button3 = m_page->findChild<QPushButton *>(QStringLiteral("pushButton_3"));
    // The dimming slider going disabled shows that the page has taken up mode 1. Requests caused
    // by the mode change are then drained and cleared before the press.
    QTRY_VERIFY(!m_page->findChild<QSlider *>(QStringLiteral("dimmingSlider"))->isEnabled());
    drain();
    m_double.clear();

    // Press and release of button 3: the keypad selects it and the scene is read.
    QTest::mousePress(button3, Qt::LeftButton);
    QTest::mouseRelease(button3, Qt::LeftButton);
    const QJsonArray posts = waitFor("POST", "/api/v1/status.js", 1);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.at(0).toObject().value("canonical").toString(), QStringLiteral("{\"active_button\":3}"));
    QCOMPARE(waitFor("GET", "/api/v1/button3.js", 1).size(), 1);
    // Button 3 is scene index 2. The stack index checked next is also 2, but for another reason:
    // it is the page of the colour wash editor, as the cast further down relies on.
    QTRY_COMPARE_WITH_TIMEOUT(SceneModel::Instance()->activeSceneIndex(), 2, 10000);
    auto *stack = m_page->findChild<QStackedWidget *>(QStringLiteral("m_keystraEffectsStackedWidget"));
    QTRY_COMPARE(stack->currentIndex(), 2);
    QVERIFY(button3->isChecked());
    Scene *scene = SceneModel::Instance()->getScene(2);
    QVERIFY(scene->effect());
    drain();
    m_double.clear();

    // Two edits in the editor leave as one scene body, the effect's JSON.
    auto *editor = qobject_cast<ColorWashEffectWidget *>(stack->currentWidget());
    QVERIFY(editor);
    // No event loop runs between the two calls, so both edits are pending together. The single
    // body expected must hold the final state, with the saturation of 90.
    editor->setSaturation(100);
    editor->setSaturation(90);
    drain();
    const QJsonArray bodies = recordsFor(m_double.records(), "POST", "/api/v1/button3.js");
    QCOMPARE(bodies.size(), 1);
    const QString expected =
        QString::fromUtf8(QJsonDocument(scene->effect()->getDataToJson()).toJson(QJsonDocument::Compact));
    QCOMPARE(bodies.at(0).toObject().value("canonical").toString(), expected);
    QVERIFY(m_page->findChild<QPushButton *>(QStringLiteral("m_pushButtonSave"))->isEnabled());
    m_double.clear();

    // Save stores the scene on the keypad.
    QTest::mouseClick(m_page->findChild<QPushButton *>(QStringLiteral("m_pushButtonSave")), Qt::LeftButton);
    const QJsonArray saves = waitFor("POST", "/api/v1/button3.js", 1);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.at(0).toObject().value("canonical").toString(), QStringLiteral("{\"save_settings\":true}"));
    drain();
    m_double.clear();

    // Reset reverts, reads the scene again and the editor reloads it.
    editor->setIntensity(10);
    QVERIFY(m_page->findChild<QPushButton *>(QStringLiteral("m_pushButtonReset"))->isEnabled());
    // The intensity edit posts to the same path as the revert, so it has to be sent and cleared
    // first or the count of one below would be wrong.
    drain();
    m_double.clear();
    QTest::mouseClick(m_page->findChild<QPushButton *>(QStringLiteral("m_pushButtonReset")), Qt::LeftButton);
    // The flag goes up with the click itself and comes down once the scene has been read again;
    // the wait further down uses that as the sign that the reload is done.
    QVERIFY(SceneModel::Instance()->activeSceneToggled());
    const QJsonArray reverts = waitFor("POST", "/api/v1/button3.js", 1);
    QCOMPARE(reverts.size(), 1);
    QCOMPARE(reverts.at(0).toObject().value("canonical").toString(), QStringLiteral("{\"active_button\":3}"));
    QCOMPARE(waitFor("GET", "/api/v1/button3.js", 1).size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!SceneModel::Instance()->activeSceneToggled(), 10000);
    QCOMPARE(stack->currentIndex(), 2);
    QCOMPARE(editor->getIntensity(), qobject_cast<ColorWashEffect *>(scene->effect())->intensity());
}

void net_KeypadPageFlow::dimWhileLevelsArrive()
{
    // Mode 2: button 6 held while the keypad sends level notices and status
    // reads store its level. Every step starts from the level stored just
    // before it, and each reaches the keypad.
    SystemConfiguration *config = SystemConfiguration::Instance();
    config->setButtonMode(2);
    // Button 6 losing its text shows that the page has switched to mode 2, where that button dims
    // instead of choosing a scene.
    QTRY_COMPARE(m_page->findChild<QPushButton *>(QStringLiteral("pushButton_6"))->text(), QString());
    drain();
    // Stored before the two connections are made, so 100 is missing from the stored list and
    // serves as the starting value of previous in the check below.
    config->setBrightness(100, false, false);
    m_double.clear();
    QList<int> stored;
    QList<int> stepped;
    // The internal signal reports stored levels from steps and notices alike, the external one
    // just the steps. Comparing the two lists is what tells a step from a level that came from the
    // keypad.
    connect(config, &SystemConfiguration::brightnessChangedInternal, this, [&](int level) { stored << level; });
    connect(config, &SystemConfiguration::brightnessChangedExternal, this, [&](int level) { stepped << level; });
    auto *button6 = m_page->findChild<QPushButton *>(QStringLiteral("pushButton_6"));
    QTest::mousePress(button6, Qt::LeftButton);
    // Six rounds, each with a level notice and a status read that answers with a different level,
    // 60, 70 and so on up to 110, so the base of the next step keeps moving.
    for (int i = 0; i < 6; ++i) {
        m_double.notify("keypad", 6041,
                        QByteArray::fromHex("0401DC4A01000303") + QByteArray(5, '\0')
                            + QByteArray::fromHex(i % 2 ? "50000000" : "A0000000"));
        m_double.script(
            {{"path", "/api/v1/status.js"}, {"body", QJsonObject{{"light_intensity", 60 + i * 10}}}, {"times", 1}});
        m_comm->getStatus();
        QTest::qWait(120);
    }
    QTRY_VERIFY_WITH_TIMEOUT(stepped.size() >= 4, 10000);
    QTest::mouseRelease(button6, Qt::LeftButton);
    drain();
    // The lambdas hold references to local lists, so they must be disconnected before this
    // function returns.
    disconnect(config, nullptr, this, nullptr);

    int previous = 100;
    int matched = 0;
    // Walks through the stored levels and counts those that are the next step and lie 5 above the
    // level before, capped at 255. From 100, a stored 105 matches a first step of 105; if 60 was
    // stored in between, the step has to be 65. A step computed from an outdated level stays
    // unmatched and the totals differ.
    for (int level : stored) {
        if (matched < stepped.size() && stepped.at(matched) == level && level == qMin(previous + 5, 255))
            ++matched;
        previous = level;
    }
    QCOMPARE(matched, stepped.size());
    QJsonArray sent;
    for (const QJsonValue &r : recordsFor(m_double.records(), "POST", "/api/v1/status.js")) {
        const QJsonObject body = QJsonDocument::fromJson(r.toObject().value("body").toString().toUtf8()).object();
        // Posts to this path can carry other settings, such as active_button, and those are
        // skipped.
        if (body.contains("light_intensity"))
            sent.append(body.value("light_intensity"));
    }
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.last().toInt(), stepped.last());
}

void net_KeypadPageFlow::cleanupTestCase()
{
    delete m_page;
    m_double.stop();
    ControlPanelSM *sm = ControlPanelSM::getInstance();
    QThread *thread = sm->thread();
    // The spy exists before the deletion is posted, so the end of the thread cannot slip by. The
    // count covers a finish recorded before wait() began, for which wait() itself would time out.
    QSignalSpy ended(thread, &QThread::finished);
    QMetaObject::invokeMethod(sm, "deleteLater", Qt::QueuedConnection);
    QVERIFY(ended.wait(5000) || ended.count() == 1);
}

QTEST_MAIN(net_KeypadPageFlow)
#include "net_keypadpageflow.moc"
