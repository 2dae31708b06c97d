/*
 * Tests the keypad's state machine, which lives in a thread of its own and decides what presses,
 * releases and holds of six buttons mean in each button mode. Input is queued to the machine with
 * send(), its decisions come back as queued signals, and a Recorder in the GUI thread collects
 * them next to the brightness changes of SystemConfiguration. sync() must run between sending and
 * checking, or the answers may not have arrived yet. Machine and configuration outlive the single
 * tests, so prepare() or an explicit level sets the starting point.
 */
#include "ControlPanelSM.h"
#include "SystemConfiguration.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

// Records, in the GUI thread, what the machine decides and every brightness
// the configuration announces.
class Recorder : public QObject
{
    Q_OBJECT

public:
    explicit Recorder(ControlPanelSM *sm)
    {
        // The recorder is the context object, so signals from the machine's thread are queued to
        // the recorder's thread and the lists need no lock. They fill up just while that thread
        // processes events.
        connect(sm, &ControlPanelSM::activateScene, this,
                [this](int s) { events << QStringLiteral("activateScene(%1)").arg(s); });
        connect(sm, &ControlPanelSM::forceButtonChecked, this,
                [this](int s) { events << QStringLiteral("forceButtonChecked(%1)").arg(s); });
        connect(sm, &ControlPanelSM::buttonModeChanged, this,
                [this](int m) { events << QStringLiteral("buttonModeChanged(%1)").arg(m); });
        auto *config = SystemConfiguration::Instance();
        connect(config, &SystemConfiguration::brightnessChangedExternal, this, [this](int level) {
            steps << level;
            stepTimes << clock.elapsed();
        });
        connect(config, &SystemConfiguration::brightnessChangedInternal, this, [this](int level) { levels << level; });
        clock.start();
    }

    void clear()
    {
        events.clear();
        steps.clear();
        stepTimes.clear();
        levels.clear();
        clock.restart();
    }

    QStringList events;
    // Levels announced by the external signal, which are the machine's own steps. stepTimes runs
    // parallel to it, in milliseconds since the last clear().
    QList<int> steps;
    QList<qint64> stepTimes;
    // Levels announced by the internal signal, in the order they arrive: the machine's steps as
    // well as levels set by a test.
    QList<int> levels;
    QElapsedTimer clock;
};

class tst_ControlPanelSM : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingBeforeFirstMode();
    void buttons_data();
    void buttons();
    void modeTwoEnteredOnHighScene();
    void steppedLevel_data();
    void steppedLevel();
    void stepPins_data();
    void stepPins();
    void modeTwoHoldSteps();
    void modeThreeHoldTiming();
    void modeChangeStopsTimer();
    void restore_data();
    void restore();
    void stepsFollowLevelNotices();
    void requestDeleteEndsThread();
    void cleanupTestCase();

private:
    // Lets the machine's thread handle everything posted so far, then
    // delivers its answers here.
    void sync();
    void send(const char *slot, int value);
    // Mode 1 with scene `start` selected, then `mode`; the record is cleared.
    void prepare(int mode, int start);

    ControlPanelSM *m_sm = nullptr;
    Recorder *m_rec = nullptr;
};

void tst_ControlPanelSM::initTestCase()
{
    m_sm = ControlPanelSM::getInstance();
    QVERIFY(m_sm);
    QCOMPARE(ControlPanelSM::getInstance(), m_sm);
    // The blocking calls below depend on this: a blocking queued call to an object in the calling
    // thread would deadlock.
    QVERIFY(m_sm->thread() != QThread::currentThread());
    m_rec = new Recorder(m_sm);
    sync();
}

void tst_ControlPanelSM::sync()
{
    // The empty call queues up behind what was posted before and returns once it has run, so
    // earlier input has been handled by then. Timers are not waited for. The first processEvents()
    // delivers the answers, the second picks up what was posted meanwhile.
    QMetaObject::invokeMethod(
        m_sm, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void tst_ControlPanelSM::send(const char *slot, int value)
{
    // The slot is looked up by name at run time, so a misspelt name or a slot without an int
    // parameter fails here and not at compile time.
    QVERIFY(QMetaObject::invokeMethod(m_sm, slot, Qt::QueuedConnection, Q_ARG(int, value)));
}

// Goes through mode 1 because there a press and release simply select a scene, whatever mode the
// previous test left behind. The record is cleared after sync(), so the signals of the setup do
// not count.
void tst_ControlPanelSM::prepare(int mode, int start)
{
    send("handleButtonModeChanged", 1);
    send("handleScenePressed", start);
    send("handleSceneReleased", start);
    send("handleButtonModeChanged", mode);
    sync();
    m_rec->clear();
}

// Has to stay the first test after initTestCase(): once a mode has been sent, the machine no
// longer is in the state checked here.
void tst_ControlPanelSM::nothingBeforeFirstMode()
{
    send("handleScenePressed", 2);
    send("handleSceneReleased", 2);
    send("handleScenePressed", 5);
    send("handleSceneReleased", 5);
    sync();
    QCOMPARE(m_rec->events, QStringList());
    QCOMPARE(m_rec->steps, QList<int>());
}

// In modes 1 and 2 a scene is activated on release, and in mode 2 indexes 4 and 5 dim and never
// choose a scene. In mode 3 a press on a new scene activates it at once, while the current scene
// is activated again just by a short click, since a hold means dimming.
void tst_ControlPanelSM::buttons_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("start");
    // "p2" presses button index 2, "r2" releases it.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    QTest::newRow("mode 1 press 3") << 1 << 0 << "p2" << none;
    QTest::newRow("mode 1 press and release 3") << 1 << 0 << "p2 r2" << QStringList{"activateScene(2)"};
    QTest::newRow("mode 1 release 6") << 1 << 0 << "p5 r5" << QStringList{"activateScene(5)"};
    QTest::newRow("mode 1 current again") << 1 << 1 << "p1 r1" << QStringList{"activateScene(1)"};
    QTest::newRow("mode 2 press 2") << 2 << 0 << "p1" << none;
    QTest::newRow("mode 2 press and release 4") << 2 << 0 << "p3 r3" << QStringList{"activateScene(3)"};
    QTest::newRow("mode 2 dim down button") << 2 << 0 << "p4 r4" << none;
    QTest::newRow("mode 2 dim up button") << 2 << 0 << "p5 r5" << none;
    QTest::newRow("mode 3 press new") << 3 << 0 << "p4" << QStringList{"activateScene(4)"};
    QTest::newRow("mode 3 short new") << 3 << 0 << "p4 r4" << QStringList{"activateScene(4)", "forceButtonChecked(4)"};
    QTest::newRow("mode 3 short current")
        << 3 << 2 << "p2 r2" << QStringList{"forceButtonChecked(2)", "activateScene(2)"};
    // The first click makes scene 1 current, so the same input gives a different pair of signals
    // the second time: activation comes first for a new scene and last for the current one.
    QTest::newRow("mode 3 new then current")
        << 3 << 0 << "p1 r1 p1 r1"
        << QStringList{"activateScene(1)", "forceButtonChecked(1)", "forceButtonChecked(1)", "activateScene(1)"};
    // Six buttons have the indexes 0 to 5, so 6 and -1 lie just outside and must be ignored.
    QTest::newRow("out of range") << 1 << 0 << "p6 r6 p-1 r-1" << none;
}

void tst_ControlPanelSM::buttons()
{
    QFETCH(int, mode);
    QFETCH(int, start);
    QFETCH(QString, input);
    QFETCH(QStringList, expected);

    // Some rows end with a button still held. The next prepare() begins with a mode change, which
    // stops a running dim timer, as modeChangeStopsTimer() checks.
    prepare(mode, start);
    for (const QString &token : input.split(QLatin1Char(' '))) {
        // The number starts after the first letter and may be negative: "r-1" becomes a release of
        // -1.
        const int index = token.mid(1).toInt();
        send(token.startsWith(QLatin1Char('p')) ? "handleScenePressed" : "handleSceneReleased", index);
    }
    sync();
    QCOMPARE(m_rec->events, expected);
}

// Scene 4 cannot stay selected in mode 2, where its button dims, so the machine falls back to
// scene 0. Mode 7 is announced in the same way, but presses after it lead to nothing.
void tst_ControlPanelSM::modeTwoEnteredOnHighScene()
{
    prepare(1, 4);
    send("handleButtonModeChanged", 2);
    sync();
    QCOMPARE(m_rec->events, (QStringList{"buttonModeChanged(2)", "activateScene(0)"}));
    m_rec->clear();
    send("handleButtonModeChanged", 7);
    sync();
    QCOMPARE(m_rec->events, (QStringList{"buttonModeChanged(7)", "activateScene(0)"}));
    m_rec->clear();
    send("handleScenePressed", 1);
    send("handleSceneReleased", 1);
    sync();
    QCOMPARE(m_rec->events, QStringList());
}

// A step is 5 and the result is held between 5 and 255: 253 up would be 258 and becomes 255, 8
// down would be 3 and becomes 5.
void tst_ControlPanelSM::steppedLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");
    QTest::newRow("253 up") << 253 << true << 255;
    QTest::newRow("250 up") << 250 << true << 255;
    QTest::newRow("245 up") << 245 << true << 250;
    QTest::newRow("255 up") << 255 << true << 255;
    QTest::newRow("8 down") << 8 << false << 5;
    QTest::newRow("10 down") << 10 << false << 5;
    QTest::newRow("15 down") << 15 << false << 10;
    QTest::newRow("5 down") << 5 << false << 5;
}

void tst_ControlPanelSM::steppedLevel()
{
    QFETCH(int, level);
    QFETCH(bool, up);
    QFETCH(int, expected);
    QCOMPARE(ControlPanelSM::steppedLevel(level, up), expected);
}

// A step that changes nothing, as at 255 up or 5 down, must not send a signal either; the empty
// lists stand for that.
void tst_ControlPanelSM::stepPins_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QList<int>>("emitted");
    QTest::addColumn<int>("after");
    QTest::newRow("253 up") << 253 << true << QList<int>{255} << 255;
    QTest::newRow("255 up") << 255 << true << QList<int>{} << 255;
    QTest::newRow("8 down") << 8 << false << QList<int>{5} << 5;
    QTest::newRow("5 down") << 5 << false << QList<int>{} << 5;
    QTest::newRow("128 down") << 128 << false << QList<int>{123} << 123;
}

void tst_ControlPanelSM::stepPins()
{
    QFETCH(int, level);
    QFETCH(bool, up);
    QFETCH(QList<int>, emitted);
    QFETCH(int, after);

    auto *config = SystemConfiguration::Instance();
    config->setBrightness(level, false, false);
    m_rec->clear();
    // The step runs in the machine's thread, as it would from its timer, and has been stored when
    // the call returns. Its signals are still queued then, which is why events are processed
    // before the recorder is read.
    QMetaObject::invokeMethod(
        m_sm, [this, up] { up ? m_sm->dimUp() : m_sm->dimDown(); }, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    QCOMPARE(config->brightness(), after);
    QCOMPARE(m_rec->steps, emitted);
    QCOMPARE(m_rec->levels, emitted);
}

void tst_ControlPanelSM::modeTwoHoldSteps()
{
    auto *config = SystemConfiguration::Instance();
    prepare(2, 0);
    config->setBrightness(100, false, false);
    m_rec->clear();
    send("handleScenePressed", 5);
    // At once, after 500 ms, then every 125 ms.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->steps.size(), 3, 5000);
    send("handleSceneReleased", 5);
    sync();
    // A fourth step may slip in before the release is handled, so the count is taken after sync()
    // and just the first three levels are compared.
    const int held = m_rec->steps.size();
    QCOMPARE(m_rec->steps.mid(0, 3), (QList<int>{105, 110, 115}));
    // The limits are looser than the nominal 500 and 125 ms to allow for timer and delivery
    // jitter.
    QVERIFY(m_rec->stepTimes.at(0) < 400);
    QVERIFY(m_rec->stepTimes.at(1) >= 450);
    QVERIFY(m_rec->stepTimes.at(2) - m_rec->stepTimes.at(1) >= 100);
    QCOMPARE(m_rec->events, QStringList());
    // 400 ms is longer than three repeat intervals, so a timer that survived the release would
    // show up as further steps.
    QTest::qWait(400);
    QCOMPARE(m_rec->steps.size(), held);
}

void tst_ControlPanelSM::modeThreeHoldTiming()
{
    auto *config = SystemConfiguration::Instance();
    prepare(3, 0);
    config->setBrightness(200, false, false);
    m_rec->clear();
    send("handleScenePressed", 3);
    // The fifth step is due at 500 + 4 x 125 = 1000 ms and a sixth at 1125 ms. A hold of 1100 ms
    // falls between them, which gives exactly five steps from 200 down to 175.
    QTest::qWait(1100);
    send("handleSceneReleased", 3);
    sync();
    QCOMPARE(m_rec->events, (QStringList{"activateScene(3)", "forceButtonChecked(3)"}));
    QCOMPARE(m_rec->steps, (QList<int>{195, 190, 185, 180, 175}));
    // About 500, 625, 750, 875 and 1000 ms after the press.
    QVERIFY2(m_rec->stepTimes.first() >= 450, qPrintable(QString::number(m_rec->stepTimes.first())));
    for (int i = 1; i < m_rec->stepTimes.size(); ++i)
        QVERIFY(m_rec->stepTimes.at(i) - m_rec->stepTimes.at(i - 1) >= 100);

    // The same button again dims the other way.
    m_rec->clear();
    // Goes on from the 175 reached above: the direction is now up, so the steps are 180 and 185.
    // Scene 3 is current already, and as the button was held, no activation follows.
    send("handleScenePressed", 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->steps.size(), 2, 5000);
    send("handleSceneReleased", 3);
    sync();
    QCOMPARE(m_rec->steps.mid(0, 2), (QList<int>{180, 185}));
    QCOMPARE(m_rec->events, (QStringList{"forceButtonChecked(3)", "forceButtonChecked(3)"}));
}

void tst_ControlPanelSM::modeChangeStopsTimer()
{
    auto *config = SystemConfiguration::Instance();
    prepare(3, 0);
    config->setBrightness(150, false, false);
    m_rec->clear();
    send("handleScenePressed", 2);
    send("handleButtonModeChanged", 1);
    sync();
    // Longer than the 500 ms before the first step, so a timer left running by the mode change
    // would have moved the level from 150.
    QTest::qWait(800);
    QCOMPARE(m_rec->steps, QList<int>());
    QCOMPARE(config->brightness(), 150);
}

// A restored scene is activated by way of another one: first the lowest other enabled scene, then
// the wanted one. Restoring 0 with 0 and 2 enabled gives 2, then 0. Index 5 is not taken as the
// scene in between even when enabled, and -1 is sent instead.
void tst_ControlPanelSM::restore_data()
{
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<int>("scene");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("0 and 2") << QList<bool>{true, false, true, false, false, false} << 0
                             << QStringList{"activateScene(2)", "activateScene(0)"};
    QTest::newRow("only 5 besides 0") << QList<bool>{true, false, false, false, false, true} << 0
                                      << QStringList{"activateScene(-1)", "activateScene(0)"};
    QTest::newRow("all, restoring 0") << QList<bool>{true, true, true, true, true, true} << 0
                                      << QStringList{"activateScene(1)", "activateScene(0)"};
    QTest::newRow("all, restoring 3") << QList<bool>{true, true, true, true, true, true} << 3
                                      << QStringList{"activateScene(0)", "activateScene(3)"};
}

void tst_ControlPanelSM::restore()
{
    QFETCH(QList<bool>, enabled);
    QFETCH(int, scene);
    QFETCH(QStringList, expected);
    auto *config = SystemConfiguration::Instance();
    // The configuration counts buttons from 1, the machine's scenes from 0. The loop at the end
    // enables the buttons again because the configuration is shared with later tests.
    for (int i = 0; i < 6; ++i)
        config->setButtonEnabledState(i + 1, enabled.at(i), false);
    m_rec->clear();
    send("handleSceneRestored", scene);
    sync();
    QCOMPARE(m_rec->events, expected);
    for (int i = 0; i < 6; ++i)
        config->setButtonEnabledState(i + 1, true, false);
}

void tst_ControlPanelSM::stepsFollowLevelNotices()
{
    // Level notices (as a status read stores them) arrive while a dim button
    // is held: every step must start from the level stored just before it.
    auto *config = SystemConfiguration::Instance();
    prepare(2, 0);
    config->setBrightness(100, false, false);
    m_rec->clear();
    QList<int> noticeLevels;
    int next = 0;
    QTimer notices;
    notices.setTimerType(Qt::PreciseTimer);
    connect(&notices, &QTimer::timeout, this, [&] {
        // Runs through 30, 50 and so on up to 150 and starts again. Neighbouring notices are 20
        // apart or drop back to 30, so one notice after another cannot pass for a step of 5.
        const int level = 30 + (next++ % 7) * 20;
        noticeLevels << level;
        config->setBrightness(level, false, true);
    });
    notices.start(15);
    send("handleScenePressed", 5);
    // Steps come far less often than the 15 ms notices, so by the eighth step many levels have
    // been stored in between.
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->steps.size() >= 8, 10000);
    send("handleSceneReleased", 5);
    notices.stop();
    sync();

    // levels holds notices and steps in the order they were stored; a step
    // is the one that also went out externally.
    int previous = 100;
    int stepIndex = 0;
    // If 70 was stored last, the next step has to be 75. A step based on an older level finds no
    // match, stepIndex stops there and the comparison below fails.
    for (int level : m_rec->levels) {
        if (stepIndex < m_rec->steps.size() && level == ControlPanelSM::steppedLevel(previous, true)
            && m_rec->steps.at(stepIndex) == level)
            ++stepIndex;
        previous = level;
    }
    QCOMPARE(stepIndex, m_rec->steps.size());
    QVERIFY(!noticeLevels.isEmpty());
}

void tst_ControlPanelSM::requestDeleteEndsThread()
{
    delete m_rec;
    m_rec = nullptr;
    // QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<ControlPanelSM> sm = m_sm;
    QPointer<QThread> thread = m_sm->thread();
    QVERIFY(thread->isRunning());
    ControlPanelSM::requestDelete();
    // Both gone at once: the thread was waited for, not left to a later event.
    QVERIFY(sm.isNull());
    QVERIFY(thread.isNull());

    // A later first call makes a new machine on a thread of its own.
    m_sm = ControlPanelSM::getInstance();
    QVERIFY(m_sm);
    QVERIFY(m_sm->thread() != QThread::currentThread());
    QVERIFY(m_sm->thread()->isRunning());
    m_rec = new Recorder(m_sm);
}

void tst_ControlPanelSM::cleanupTestCase()
{
    delete m_rec;
    // Fetched before the deletion is posted, since the machine may be gone right afterwards.
    // Unlike requestDelete(), this path has the machine deleted by its own event loop, and that
    // must end the thread too.
    QThread *thread = m_sm->thread();
    QSignalSpy ended(thread, &QThread::finished);
    QMetaObject::invokeMethod(m_sm, "deleteLater", Qt::QueuedConnection);
    QVERIFY(ended.wait(5000) || ended.count() == 1);
}

QTEST_MAIN(tst_ControlPanelSM)
#include "tst_controlpanelsm.moc"
