// The keypad's two worker threads cannot start. Run with the thread-start
// failing library preloaded (see CMakeLists.txt): while
// $VEXA_FAIL_THREAD_FROM names QThread::start, every QThread start fails.

#include "KeypadDouble.h"

#include "Comm.h"
#include "ControlPanelSM.h"
#include "NoticeBox.h"
#include "ZQNetworkAccessManager.h"

#include "dictionary/TimeScale.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kFailFrom = QByteArrayLiteral("VEXA_FAIL_THREAD_FROM");

// Calls `make` while every QThread start fails.
template <typename Make>
auto withoutThreads(Make make)
{
    qputenv(kFailFrom.constData(), QByteArrayLiteral("_ZN7QThread5start"));
    auto made = make();
    qunsetenv(kFailFrom.constData());
    return made;
}

} // namespace

class net_KeypadThreadStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void onScreenKeypadMissing();
    void webClientMissing();

private:
    KeypadDouble m_double;
    QList<NoticeBox::Notice> m_notices;
};

void net_KeypadThreadStart::initTestCase()
{
    QVERIFY2(KeypadDouble::inTestNetwork(), "run inside tests/testnet/run-in-testnet.sh");
    if (!qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("fail_thread_start")))
        QSKIP("needs the thread-start failing library preloaded");
    TimeScale::setFactor(0.05);
    NoticeBox::setRoute([this](const NoticeBox::Notice &notice) { m_notices.append(notice); });
    QVERIFY(m_double.start());
}

void net_KeypadThreadStart::cleanupTestCase()
{
    // The program's end does not wait for threads that never ran.
    ControlPanelSM::requestDelete();
    ZQNetworkAccessManager::requestDelete();
    NoticeBox::setRoute(nullptr);
    m_double.stop();
}

// The state machine's thread: the window says the on-screen keypad is missing.
void net_KeypadThreadStart::onScreenKeypadMissing()
{
    m_notices.clear();
    QVERIFY(withoutThreads([] { return ControlPanelSM::getInstance(); }));
    QCOMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.at(0).title, QStringLiteral("Keypad Error"));
    QVERIFY(m_notices.at(0).text.contains(QLatin1String("on-screen keypad is missing")));
}

// The web client's thread: no request waits for ever; the window says once
// that the client is missing, a heartbeat fails, and nothing reaches the keypad.
void net_KeypadThreadStart::webClientMissing()
{
    m_notices.clear();
    Comm *comm = withoutThreads([] { return Comm::Instance(); });
    QVERIFY(ZQNetworkAccessManager::getInstance()->threadMissing());
    QVERIFY(comm->listening());
    comm->setAddress(m_double.ip());
    QSignalSpy beats(comm, &Comm::heartBeat);
    comm->getConfig();
    comm->sendAmbient(true, 1, 2, 3);
    comm->getStatus();
    QTRY_VERIFY_WITH_TIMEOUT(comm->queuedMessages().isEmpty(), 5000);
    QTRY_COMPARE(beats.size(), 1);
    QCOMPARE(beats.at(0).at(0).toBool(), false);
    QTRY_COMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.at(0).title, QStringLiteral("Keypad Error"));
    QCOMPARE(m_notices.at(0).text,
             QStringLiteral("The keypad web client could not be started (its thread could not "
                            "be started): no request reaches the keypad at %1.")
                 .arg(m_double.ip()));
    QTest::qWait(200);
    QCOMPARE(m_notices.size(), 1);
    QCOMPARE(m_double.records().size(), 0);
}

QTEST_GUILESS_MAIN(net_KeypadThreadStart)
#include "net_keypadthreadstart.moc"
