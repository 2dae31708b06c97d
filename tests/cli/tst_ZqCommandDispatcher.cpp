/*
 * Checks the dispatcher's decisions as plain functions, without opening a socket or starting a
 * worker: which interface address to use, which lines to offer when the user has to choose, and
 * whether another command may start beside those running. Each table method supplies rows to the
 * test of the same name, and the interface rows pass through a helper that builds the map the
 * dispatcher expects.
 */
#include "ZqCommandDispatcher.h"

#include <QtTest>

using InterfaceList = QMap<QString, QMap<QString, QString>>;

class tst_ZqCommandDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void chooseInterface_data();
    void chooseInterface();
    void interfaceChoices_data();
    void interfaceChoices();
    void admission_data();
    void admission();
};

namespace {

// The map is keyed by address, so the entries come out sorted by address text whatever the order
// of the pairs, and a repeated address would replace the earlier one. A last item without a
// partner is ignored.
InterfaceList interfaces(const QStringList &pairs) // address, name, address, name, ...
{
    InterfaceList list;
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        list.insert(pairs.at(i), {{QStringLiteral("name"), pairs.at(i + 1)}});
    return list;
}

} // namespace

void tst_ZqCommandDispatcher::chooseInterface_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("nic");
    QTest::addColumn<QString>("selected");

    const QStringList two{"10.0.0.2", "eth1", "192.168.1.9", "eth0"};
    QTest::newRow("named address") << two << "10.0.0.2"
                                   << "10.0.0.2";
    // An address that was asked for but is not present gives an empty result, even though eth0
    // could have been taken.
    QTest::newRow("unknown address, no fallback") << two << "10.0.0.3"
                                                  << "";
    QTest::newRow("address compared as text") << two << "010.0.0.2"
                                              << "";
    // Without a requested address, the name eth0 decides among several interfaces; a single
    // interface is taken under any name.
    QTest::newRow("several, eth0 chosen") << two << ""
                                          << "192.168.1.9";
    QTest::newRow("one, whatever its name") << QStringList{"10.0.0.2", "wlan0"} << ""
                                            << "10.0.0.2";
    QTest::newRow("several, no eth0") << QStringList{"10.0.0.2", "eth1", "10.0.0.3", "wlan0"} << ""
                                      << "";
    QTest::newRow("two eth0 addresses, first in text order")
        << QStringList{"192.168.1.9", "eth0", "10.0.0.2", "eth0", "172.16.0.1", "eth2"} << ""
        << "10.0.0.2";
    QTest::newRow("none") << QStringList() << ""
                          << "";
}

void tst_ZqCommandDispatcher::chooseInterface()
{
    QFETCH(QStringList, list);
    QFETCH(QString, nic);
    QFETCH(QString, selected);
    QCOMPARE(ZqCommandDispatcher::chooseInterface(interfaces(list), nic), selected);
}

void tst_ZqCommandDispatcher::interfaceChoices_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("lines");

    // The pairs are given in the opposite order, so the row shows that the lines follow the
    // address and not the input or the name.
    QTest::newRow("two, in address order")
        << QStringList{"192.168.1.9", "eth0", "10.0.0.2", "wlan0"}
        << QStringList{"Choose one of these with --nic <address>:", "  wlan0  10.0.0.2", "  eth0  192.168.1.9"};
    QTest::newRow("two addresses of one interface")
        << QStringList{"10.0.0.2", "eth1", "10.0.0.3", "eth1"}
        << QStringList{"Choose one of these with --nic <address>:", "  eth1  10.0.0.2", "  eth1  10.0.0.3"};
    QTest::newRow("none") << QStringList() << QStringList{"No network interface with an IPv4 address is up."};
}

void tst_ZqCommandDispatcher::interfaceChoices()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, lines);
    QCOMPARE(ZqCommandDispatcher::interfaceChoices(interfaces(list)), lines);
}

void tst_ZqCommandDispatcher::admission_data()
{
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("starts");

    QStringList fifty;
    for (int i = 1; i <= ZqCommandDispatcher::MAX_WORKERS; ++i)
        fifty << QStringLiteral("10.0.0.%1").arg(i);
    QStringList fortyNine = fifty.mid(1);

    QTest::newRow("idle, broadcast") << QStringList() << "broadcast" << true;
    QTest::newRow("idle, address") << QStringList() << "10.0.0.1" << true;
    // A broadcast runs alone: it waits for any running worker, and nothing starts while it runs.
    QTest::newRow("broadcast waits for any worker") << QStringList{"10.0.0.1"} << "broadcast" << false;
    QTest::newRow("nothing beside a broadcast") << QStringList{"broadcast"} << "10.0.0.1" << false;
    QTest::newRow("same address waits") << QStringList{"10.0.0.1"} << "10.0.0.1" << false;
    QTest::newRow("other address runs") << QStringList{"10.0.0.1"} << "10.0.0.2" << true;
    QTest::newRow("49 running, one more") << fortyNine << "10.0.1.1" << true;
    QTest::newRow("50 running, none more") << fifty << "10.0.1.1" << false;
}

void tst_ZqCommandDispatcher::admission()
{
    QFETCH(QStringList, running);
    QFETCH(QString, label);
    QFETCH(bool, starts);
    QCOMPARE(ZqCommandDispatcher::mayStart(running, label), starts);
}

QTEST_GUILESS_MAIN(tst_ZqCommandDispatcher)
#include "tst_ZqCommandDispatcher.moc"
