// Reading the Tavix gateway replies.

#include "network/DiscoverDriverReply.h"
#include "network/DriverStatusReadReply.h"

#include <QtTest>

namespace {
QByteArray hex(const char *text)
{
    // Spaces only group digits for the reader: "02 17" and "0217" both give the two bytes 02 17.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Reply header: AC 04 <op> DA 0001 <device code 100> <box 7>.
QByteArray reply(quint8 op, const char *body)
{
    // The header comes to nine bytes, so the body starts at index 9, its reply code first and its
    // operation at index 10.
    QByteArray out = hex("AC 04");
    out.append(char(op));
    out.append(hex("DA 0001 64 0007"));
    return out + hex(body);
}
} // namespace

using ShortMap = QMap<quint8, quint8>;
using SerialMap = QMap<quint8, qint64>;

class tst_TavixPackets : public QObject
{
    Q_OBJECT

private slots:
    void discoverReply_data();
    void discoverReply();
    void statusReply_data();
    void statusReply();
};

// QTEST in discoverReply() looks a column up by name and expects the getter's exact type, hence
// the quint8 casts: a plain 2 would be an int and not match the column.
void tst_TavixPackets::discoverReply_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint8>("replyCode");
    QTest::addColumn<quint8>("last");
    QTest::addColumn<ShortMap>("shortAddresses");
    QTest::addColumn<SerialMap>("serials");

    // body: reply code, operation 0x17, sub-op, 00, first, 00, last, data
    QTest::newRow("channels 1-4, drivers on 1 and 3") << reply(0x86, "02 17 04 00 01 00 04  05 FF 00 FF") << quint8(2)
                                                      << quint8(4) << ShortMap{{1, 5}, {3, 0}} << SerialMap{};
    QTest::newRow("short data: missing channels get no entry")
        << reply(0x86, "02 17 04 00 01 00 04  05") << quint8(2) << quint8(4) << ShortMap{{1, 5}} << SerialMap{};
    // First and last are both 255, the top of quint8, so a quint8 loop counter running up to last
    // could not end by passing it.
    QTest::newRow("channels wrap modulo 256")
        << reply(0x86, "02 17 04 00 FF 00 FF  09") << quint8(2) << quint8(255) << ShortMap{{255, 9}} << SerialMap{};
    // Eight FF bytes read as a signed 64-bit number give -1. The entry stays in the map, unlike an
    // FF short address.
    QTest::newRow("serial number unknown is -1") << reply(0x86, "02 17 0B 00 09 00 09  FFFFFFFFFFFFFFFF") << quint8(2)
                                                 << quint8(9) << ShortMap{} << SerialMap{{9, -1}};
    QTest::newRow("serial number big-endian") << reply(0x86, "02 17 0B 00 05 00 05  00000000075BCD15") << quint8(2)
                                              << quint8(5) << ShortMap{} << SerialMap{{5, 123456789}};
    // The range names channels 5 and 6 but holds eight bytes. Channel 6 still gets an entry, with
    // 0, whereas a missing short address gets none.
    QTest::newRow("serial number missing reads 0") << reply(0x86, "02 17 0B 00 05 00 06  00000000075BCD15") << quint8(2)
                                                   << quint8(6) << ShortMap{} << SerialMap{{5, 123456789}, {6, 0}};
    QTest::newRow("last below first: no data")
        << reply(0x86, "02 17 04 00 05 00 04  01 02") << quint8(2) << quint8(4) << ShortMap{} << SerialMap{};
    // Sub-operation 04 fills the short addresses and 0B the serials; 07 must leave both maps
    // empty.
    QTest::newRow("other sub-operation: no data")
        << reply(0x86, "02 17 07 00 01 00 02  01 02") << quint8(2) << quint8(2) << ShortMap{} << SerialMap{};
    QTest::newRow("error reply code kept")
        << reply(0x86, "03 17 04 00 01 00 01  07") << quint8(3) << quint8(1) << ShortMap{{1, 7}} << SerialMap{};
    // Without a body the getters fall back to 0 and empty maps, while the box number can still be
    // read.
    QTest::newRow("header only") << hex("AC 04 86 DA 0001 64 0007") << quint8(0) << quint8(0) << ShortMap{}
                                 << SerialMap{};
}

void tst_TavixPackets::discoverReply()
{
    QFETCH(QByteArray, bytes);
    const DiscoverDriverReply r(bytes);
    QTEST(r.subOpCode(), "replyCode");
    QTEST(r.max(), "last");
    // Both maps are compared for every row, so a reply of one kind must also leave the other map
    // empty.
    QTEST(r.discoveredDriversWithShortAddress(), "shortAddresses");
    QTEST(r.discoveredDriversWithSerial(), "serials");
    QCOMPARE(r.operationCode(), quint8(bytes.size() > 2 ? quint8(bytes.at(2)) : 0));
    QCOMPARE(r.boxNumber(), quint16(7));
}

void tst_TavixPackets::statusReply_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint8>("operation");
    QTest::addColumn<quint8>("parameter");
    QTest::addColumn<quint8>("first");
    QTest::addColumn<quint8>("status");

    // body: reply code, operation, parameter, 00, first, 00, last, status
    QTest::newRow("ballast failure and lamp on")
        << reply(0x83, "02 01 03 00 05 00 05 05") << quint8(1) << quint8(3) << quint8(5) << quint8(0x05);
    QTest::newRow("lamp failure and lamp on")
        << reply(0x83, "02 01 03 00 07 00 07 06") << quint8(1) << quint8(3) << quint8(7) << quint8(0x06);
    QTest::newRow("cut before status") << reply(0x83, "02 01 03 00 07 00 07") << quint8(1) << quint8(3) << quint8(7)
                                       << quint8(0);
}

void tst_TavixPackets::statusReply()
{
    QFETCH(QByteArray, bytes);
    const DriverStatusReadReply r(bytes);
    // Here subOpCode() gives the reply code, the first body byte, and packetOpCode() the operation
    // after it.
    QCOMPARE(r.subOpCode(), quint8(2));
    QTEST(r.packetOpCode(), "operation");
    QTEST(r.packetOpCodeParameter(), "parameter");
    QTEST(r.min(), "first");
    QTEST(r.status(), "status");
}

QTEST_GUILESS_MAIN(tst_TavixPackets)
#include "tst_TavixPackets.moc"
