// A keypad port already taken: the error box and exit status 1.

#include "KeypadDouble.h"

#include "Comm.h"
#include "KeypadDialogs.h"

#include <QTest>
#include <QUdpSocket>

class net_KeypadBind : public QObject
{
    Q_OBJECT

private slots:
    void portTaken();
};

void net_KeypadBind::portTaken()
{
    QVERIFY2(KeypadDouble::inTestNetwork(), "run inside tests/testnet/run-in-testnet.sh");
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::Any, 6041));
    QList<KeypadDialogs::Box> boxes;
    QList<int> exits;
    KeypadDialogs::setBoxHook([&](const KeypadDialogs::Box &box) { boxes.append(box); });
    KeypadDialogs::setExitHook([&](int status) { exits.append(status); });
    Comm *comm = Comm::Instance();
    QVERIFY(comm);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.first().title, QStringLiteral("Error"));
    QCOMPARE(boxes.first().text,
             QStringLiteral("Failed to bind to port 6041. Close any application that may be "
                            "using this port and restart this program."));
    QCOMPARE(exits, QList<int>({1}));
    QVERIFY(!comm->listening());
}

QTEST_GUILESS_MAIN(net_KeypadBind)
#include "net_keypadbind.moc"
