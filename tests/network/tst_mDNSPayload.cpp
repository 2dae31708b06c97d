// Reading a gateway's mDNS answer: header and the PTR, SRV, A, TXT records.

#include "network/DNSHeader.h"
#include "network/DNSPayload.h"

#include <QtEndian>
#include <QtTest>

using Properties = QMap<QString, QString>;

namespace {

QByteArray be16(quint16 v)
{
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray label(const QByteArray &text)
{
    return QByteArray(1, char(text.size())) + text;
}

// owner, type, class 0x8001, ttl 120, rdlength, rdata
QByteArray record(const QByteArray &owner, quint16 type, const QByteArray &rdata, int rdLength = -1)
{
    return owner + be16(type) + be16(0x8001) + QByteArray::fromHex("00000078")
        + be16(quint16(rdLength < 0 ? rdata.size() : rdLength)) + rdata;
}

const QByteArray kService = label("_tavix") + label("_tcp") + label("local") + QByteArray(1, '\0');
const QByteArray kPointer = QByteArray::fromHex("C028");

QByteArray dnsHeader(quint16 flags = 0x8400, quint16 answers = 4)
{
    return be16(0x1234) + be16(flags) + be16(0) + be16(answers) + be16(0) + be16(0);
}

QByteArray ptr(const QByteArray &name)
{
    return record(kService, 12, label(name) + QByteArray::fromHex("C00C"));
}

QByteArray srv(quint16 port, const QByteArray &name)
{
    return record(kPointer, 33, be16(0) + be16(0) + be16(port) + label(name) + label("local") + QByteArray(1, '\0'));
}

QByteArray a()
{
    return record(kPointer, 1, QByteArray::fromHex("C6336428"));
}

QByteArray txt(const QList<QByteArray> &strings, int rdLength = -1)
{
    QByteArray data;
    for (const QByteArray &s : strings)
        data += label(s);
    return record(kPointer, 16, data, rdLength);
}

QByteArray answer(const QList<QByteArray> &strings, quint16 port = 5000, const QByteArray &name = "GXRN-40")
{
    return dnsHeader() + ptr(name) + srv(port, name) + a() + txt(strings);
}

Properties read(const QByteArray &datagram)
{
    QDataStream stream(datagram);
    stream.setByteOrder(QDataStream::BigEndian);
    const DNSHeader h(stream);
    return DNSPayload(stream).properties();
}

} // namespace

class tst_mDNSPayload : public QObject
{
    Q_OBJECT

private slots:
    void header();
    void payload_data();
    void payload();
    void deviceCodes();
};

void tst_mDNSPayload::header()
{
    QByteArray bytes = be16(0xBEEF) + be16(0x8400) + be16(1) + be16(4) + be16(2) + be16(3);
    QDataStream stream(bytes);
    stream.setByteOrder(QDataStream::BigEndian);
    const DNSHeader h(stream);
    QCOMPARE(h.transactionID(), quint16(0xBEEF));
    QCOMPARE(h.flags(), quint16(0x8400));
    QCOMPARE(h.questions(), quint16(1));
    QCOMPARE(h.answerRR(), quint16(4));
    QCOMPARE(h.authorityRR(), quint16(2));
    QCOMPARE(h.additionalRR(), quint16(3));
    QCOMPARE(stream.device()->pos(), qint64(12));
}

void tst_mDNSPayload::payload_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<Properties>("expected");

    const QString code100 = DNSPayload::deviceCodeName(100);
    QTest::newRow("serial, device code, box; unknown key dropped") << answer({"SN=123456", "DC=100", "BN=7", "foo=bar"})
                                                                   << Properties{{"Port", "5000"},
                                                                                 {"name", "GXRN-40"},
                                                                                 {"Serial number", "123456"},
                                                                                 {"Device code", code100},
                                                                                 {"Box Number", "7"}};
    QTest::newRow("device code cut to 8 bits, not in table")
        << answer({"SN=1", "DC=300"})
        << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Serial number", "1"}, {"Device code", ""}};
    QTest::newRow("device code not a number")
        << answer({"DC=abc"}) << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Device code", ""}};
    QTest::newRow("two equals ignored, empty box kept")
        << answer({"SN=1=2", "BN="}) << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Box Number", ""}};
    QTest::newRow("keys match case") << answer({"sn=5", "Sn=6"}) << Properties{{"Port", "5000"}, {"name", "GXRN-40"}};
    QTest::newRow("empty string takes its length byte only")
        << answer({"", "SN=9"}) << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Serial number", "9"}};
    QTest::newRow("later string replaces")
        << answer({"SN=1", "SN=2"}) << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Serial number", "2"}};
    QTest::newRow("port above 32767 unsigned")
        << answer({}, 50000) << Properties{{"Port", "50000"}, {"name", "GXRN-40"}};
    QTest::newRow("ends after the SRV length field") << (dnsHeader() + ptr("GXRN-40") + kPointer + be16(33)
                                                         + be16(0x8001) + QByteArray::fromHex("00000078") + be16(20))
                                                     << Properties{{"Port", "0"}, {"name", ""}};
    QTest::newRow("negative TXT length reads nothing")
        << (dnsHeader() + ptr("GXRN-40") + srv(5000, "GXRN-40") + a() + txt({"SN=1"}, 0x8000))
        << Properties{{"Port", "5000"}, {"name", "GXRN-40"}};
    QTest::newRow("TXT shorter than declared")
        << (dnsHeader() + ptr("GXRN-40") + srv(5000, "GXRN-40") + a() + txt({"SN=77"}, 40))
        << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Serial number", "77"}};
    QTest::newRow("UTF-8 name") << answer({}, 1, "Gateway-\xc3\xa9")
                                << Properties{{"Port", "1"}, {"name", QString::fromUtf8("Gateway-\xc3\xa9")}};
    QTest::newRow("empty datagram") << QByteArray() << Properties{{"Port", "0"}, {"name", ""}};
}

void tst_mDNSPayload::payload()
{
    QFETCH(QByteArray, datagram);
    QTEST(read(datagram), "expected");
}

void tst_mDNSPayload::deviceCodes()
{
    for (const int code : {78, 100, 101, 121, 195, 220})
        QVERIFY2(!DNSPayload::deviceCodeName(quint8(code)).isEmpty(), qPrintable(QString::number(code)));
    QVERIFY(DNSPayload::deviceCodeName(44).isEmpty());
    QVERIFY(DNSPayload::deviceCodeName(0).isEmpty());
    QCOMPARE(DNSPayload::propertyNameForKey(QStringLiteral("SN")), QStringLiteral("Serial number"));
    QCOMPARE(DNSPayload::propertyNameForKey(QStringLiteral("DC")), QStringLiteral("Device code"));
    QCOMPARE(DNSPayload::propertyNameForKey(QStringLiteral("BN")), QStringLiteral("Box Number"));
}

QTEST_GUILESS_MAIN(tst_mDNSPayload)
#include "tst_mDNSPayload.moc"
