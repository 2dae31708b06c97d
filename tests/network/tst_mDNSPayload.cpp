// Reading a gateway's mDNS answer: the header, and the PTR, SRV, TXT records
// in the gateway's order, a standard responder's order and broken forms; the
// instances of one message, each with its own SRV and TXT; the instances of
// several messages of one lookup window, what was said last holding.

#include "DnsDatagrams.h"
#include "network/DNSHeader.h"
#include "network/DNSInstanceTable.h"
#include "network/DNSPayload.h"

#include <QtTest>

#include <algorithm>

using Properties = QMap<QString, QString>;

namespace {

using namespace dnswire;

// Takes 19 bytes on the wire: 7 for _tavix, 5 for _tcp, 6 for local and the closing zero. The
// fixed offsets in this test lean on that length: behind a 12 byte header and the 10 fixed bytes
// of a record, the PTR data starts at 12 + 19 + 10 = 41.
const QByteArray kService = tavixService();
// The instance name in the PTR record's data at offset 41, as a gateway points at it.
const QByteArray kPointer = QByteArray::fromHex("C029");

// The default of four answers fits answer() below: PTR, SRV, A, TXT. The argument order differs
// from messageHeader(): answers and additional come before questions, and the authority count
// stays 0.
QByteArray dnsHeader(quint16 flags = 0x8400, quint16 answers = 4, quint16 additional = 0, quint16 questions = 0)
{
    return messageHeader(0x1234, flags, questions, answers, 0, additional);
}

// Must be the first record behind the header: C00C points at offset 12, where this record's own
// service name then starts, and kPointer counts on the instance name landing at offset 41.
QByteArray ptr(const QByteArray &name)
{
    return record(kService, 12, label(name) + QByteArray::fromHex("C00C"));
}

// The instance name doubles as the host name, so the "name" property expected of these datagrams
// is the instance's, GXRN-40 for example. Priority and weight are 0; the port follows them at byte
// 4 of the data.
QByteArray srv(quint16 port, const QByteArray &name)
{
    return record(kPointer, 33, be16(0) + be16(0) + be16(port) + label(name) + label("local") + QByteArray(1, '\0'));
}

QByteArray a()
{
    return record(kPointer, 1, QByteArray::fromHex("C6336428"));
}

// A given rdLength goes into the length field in place of the true size, which is how the broken
// rows make a record that claims more or less than it carries. Class 0x8001 is IN with the
// cache-flush bit set.
QByteArray txt(const QList<QByteArray> &strings, int rdLength = -1)
{
    QByteArray data;
    for (const QByteArray &s : strings)
        data += label(s);
    return record(kPointer, 16, data, 120, 0x8001, rdLength);
}

// Well formed gateway message; the record order is fixed because ptr() has to come first for the
// pointers of the other three to resolve.
QByteArray answer(const QList<QByteArray> &strings, quint16 port = 5000, const QByteArray &name = "GXRN-40")
{
    return dnsHeader() + ptr(name) + srv(port, name) + a() + txt(strings);
}

// properties() gives one flat set even for a message of several instances: the capture with four
// of them is expected to read as its first, GXRN-60. Without a readable instance it gives port "0"
// and an empty name.
Properties read(const QByteArray &datagram)
{
    return DNSPayload(datagram).properties();
}

// Shared by the captured replies and the hand-built avahiOrder() messages, so both have to read
// alike.
const Properties kAvahiGateway{{"Port", "5000"},
                               {"name", "vexa-gw"},
                               {"Serial number", "6000"},
                               {"Device code", DNSPayload::deviceCodeName(100)},
                               {"Box Number", "5"}};

// avahi-daemon's reply to the question for a service published as
// avahi-publish-service -s GXRN-60 _tavix._tcp 5000 SN=6000 DC=100 BN=5 on
// host vexa-gw: six answers, every name after the first compressed.
const QByteArray kAvahiReply =
    QByteArray::fromHex("0000840000000006000000000" // id 0, flags, 0 questions, 6 answers
                        "65f7461766978045f746370056c6f63616c00000c000100001194000a" // PTR _tavix._tcp.local
                        "074758524e2d3630c00c" //   GXRN-60 + ptr 12 (offset 41)
                        "c0290010800100001194001407534e3d363030300644433d31303004424e3d35" // TXT SN=6000 DC=100 BN=5
                        "c0290021800100000078001000000000138807766578612d6777c018" // SRV 0 0 5000 vexa-gw + ptr 24
                        "c065001c8001000000780010fe800000000000007cb56dfffecf2aaf" // AAAA vexa-gw.local (offset 101)
                        "c06500018001000000780004c63364fe" // A 198.51.100.254
                        "c06500018001000000780004c6336402"); // A 198.51.100.2

// avahi-daemon's answer on host vexa-gw with GXRN-60 (as above), GXRN-61
// (5001 SN=6001 BN=6) and GXRN-62 (5002 sn=6002 bn=7) published on its own
// host, GXRN-70 (5003 SN=7000) on gw-far.local, published as 198.51.100.1,
// and a printer (_ipp._tcp 631 SN=0042): sixteen answers in one message.
const QByteArray kAvahiFourInstances = QByteArray::fromHex(
                        "000084000000001000000000065f7461766978045f746370056c6f63616c00000c000100001194000a074758524e2d36"
                        "30c00cc0290010800100001194001407534e3d363030300644433d31303004424e3d35c0290021800100000078001000"
                        "000000138807766578612d6777c018c065001c8001000000780010fe8000000000000000fb0afffeff8b3fc065000180"
                        "01000000780004c63364fec06500018001000000780004c6336402c00c000c000100001194000a074758524e2d3730c0"
                        "0cc0b70010800100001194000807534e3d37303030c0b70021800100000078000f00000000138b0667772d666172c018"
                        "c0e700018001000000780004c6336401c00c000c000100001194000a074758524e2d3632c00cc10c0010800100001194"
                        "000d07736e3d3630303204626e3d37c10c0021800100000078000800000000138ac065c00c000c000100001194000a07"
                        "4758524e2d3631c00cc14f0010800100001194000d07534e3d3630303104424e3d36c14f002180010000007800080000"
                        "00001389c065");

// avahi-daemon's goodbye when the publisher of GXRN-69 (5009 SN=6900) ends:
// TXT, PTR and SRV with a time to live of 0, the host's addresses live.
const QByteArray kAvahiGoodbye = QByteArray::fromHex(
                        "000084000000000600000000074758524e2d3639065f7461766978045f746370056c6f63616c00001080010000000000"
                        "0807534e3d36393030c014000c0001000000000002c00cc00c0021800100000000001000000000139107766578612d67"
                        "77c020c059001c8001000000780010fe8000000000000000fb0afffeff8b3fc05900018001000000780004c63364fec0"
                        "5900018001000000780004c6336402");

// The same records hand-built in avahi's order: PTR, TXT, SRV, A, with the
// instance at offset 41 and the host name behind the SRV's fixed fields.
QByteArray avahiOrder(quint16 answers, const QByteArray &before = {}, const QByteArray &after = {})
{
    // The count in `answers` has to include the records in `before` and `after`; the function
    // itself adds four.
    const QByteArray head = dnsHeader(0x8400, answers) + before;
    // Skips the service name and the PTR's 10 fixed bytes. With nothing in `before` that is 12 +
    // 19 + 10 = 41, as in the captured reply; with records in `before` the offset moves along with
    // them.
    const int instanceAt = head.size() + kService.size() + 10;
    const QByteArray instance = be16(quint16(0xC000 | instanceAt));
    // The service name is written out at head.size(), so the pointer behind GXRN-60 goes back to
    // the start of this same record.
    const QByteArray ptrRecord = record(kService, 12, label("GXRN-60") + be16(0xC000 | quint16(head.size())));
    const QByteArray txtRecord = record(instance, 16, label("SN=6000") + label("DC=100") + label("BN=5"));
    // Skips the SRV's owner pointer (2), its fixed fields (10) and priority, weight and port (6).
    // Without `before`: 12 + 39 + 32 + 18 = 101, the offset the captured reply also uses for its
    // host name.
    const int hostAt = head.size() + ptrRecord.size() + txtRecord.size() + 2 + 10 + 6;
    // The target ends in a pointer to "local" inside the service name, 7 + 5 = 12 bytes past its
    // start, which is offset 24 when `before` is empty.
    const QByteArray srvRecord = record(
        instance, 33, be16(0) + be16(0) + be16(5000) + label("vexa-gw") + be16(0xC000 | quint16(head.size() + 12)));
    // Owned by the host name inside the SRV data, so its owner resolves through two pointers:
    // first to vexa-gw, then on to "local".
    const QByteArray aRecord = record(be16(quint16(0xC000 | hostAt)), 1, QByteArray::fromHex("C63364FE"));
    return head + ptrRecord + txtRecord + srvRecord + aRecord + after;
}

// Uncompressed records of one instance "<instance>._tavix._tcp.local" on host
// "<host>.local", for messages of several instances and services.
QByteArray ptrTo(const QByteArray &instance, quint32 ttl = 120, const QByteArray &service = kService)
{
    // Names are written out in full, so this record can stand at any offset of a message, unlike
    // ptr(). A ttl of 0 makes it a goodbye.
    return record(service, 12, instanceName(instance, service), ttl);
}

// Takes instance and host apart, so several instances can share one host and an address record can
// be matched to the SRV's target.
QByteArray srvOf(const QByteArray &instance, quint16 port, const QByteArray &host, quint32 ttl = 120,
                 const QByteArray &service = kService)
{
    return record(instanceName(instance, service), 33, be16(0) + be16(0) + be16(port) + hostName(host), ttl);
}

// Strings are written in the order given, which matters for repeated keys: the first one counts.
QByteArray txtOf(const QByteArray &instance, const QList<QByteArray> &strings, quint32 ttl = 120,
                 const QByteArray &service = kService)
{
    QByteArray data;
    for (const QByteArray &s : strings)
        data += label(s);
    return record(instanceName(instance, service), 16, data, ttl);
}

// The owner is "<host>.local", the same name srvOf() writes as target; ipHex holds the four
// address bytes, so c6336428 is 198.51.100.40.
QByteArray aOf(const QByteArray &host, const QByteArray &ipHex, quint32 ttl = 120)
{
    return record(hostName(host), 1, QByteArray::fromHex(ipHex), ttl);
}

// The answer count is the size of the list, so every list entry has to be exactly one record.
// Joining two records into one entry would leave the last records uncounted and unread.
QByteArray message(const QList<QByteArray> &records, quint16 flags = 0x8400)
{
    return dnsHeader(flags, quint16(records.size())) + records.join();
}

// Shares _tcp.local with the gateway service, so a reader that compares only the end of a name
// would take a printer for a gateway.
const QByteArray kPrinterService = label("_ipp") + label("_tcp") + label("local") + QByteArray(1, '\0');

// A printer's answer: its own service, a serial number key in its text record.
QList<QByteArray> printer()
{
    // Complete with PTR, SRV and TXT, so nothing but the service name can be the reason for
    // leaving it out.
    return {ptrTo("printer", 120, kPrinterService), srvOf("printer", 631, "prn", 120, kPrinterService),
            txtOf("printer", {"SN=0042"}, 120, kPrinterService)};
}

// The SRV target of a gateway answer reached through a chain of `hops`
// backward pointers, laid out in a record of another type before the SRV.
QByteArray pointerChain(int hops)
{
    // The header counts four answers: this PTR, the filler, the SRV and the TXT.
    const QByteArray head = dnsHeader(0x8400, 4) + ptr("GXRN-40");
    QByteArray chain = hostName("vexa-gw");
    // The 12 bytes are the filler's owner pointer (2) and its fixed fields (10). The head is 51
    // bytes long, so the host name starts at offset 63.
    const int start = head.size() + 12; // behind the filler record's fixed fields
    int previous = start;
    // Adds hops - 1 pointers, each to the one before; the SRV's own pointer is the last hop. With
    // hops = 3: vexa-gw.local takes 63 to 77, the pointer at 78 goes to 63, the one at 80 goes to
    // 78, and the SRV points at 80.
    for (int i = 1; i < hops; ++i) {
        const int at = start + chain.size();
        chain += be16(quint16(0xC000 | previous));
        previous = at;
    }
    // Type 99 is none of the kinds read here, so the chain lies in the datagram as plain bytes and
    // is followed only when the SRV's target points into it.
    const QByteArray filler = record(kPointer, 99, chain);
    const QByteArray srvRecord = record(kPointer, 33, be16(0) + be16(0) + be16(5000) + be16(quint16(0xC000 | previous)));
    return head + filler + srvRecord + txt({"SN=1"});
}

// One line per instance, so a failed comparison shows everything at once. QMap sorts its keys by
// code unit, which puts the lower case "name" behind "Serial number"; the expected strings depend
// on that order. Without addresses the text ends at "@".
QString describe(const DNSServiceInstance &instance)
{
    QStringList properties;
    for (auto it = instance.properties.cbegin(); it != instance.properties.cend(); ++it)
        properties << it.key() + "=" + it.value();
    return instance.name + " " + properties.join(";") + " @" + instance.addresses.join(",")
        + (instance.goodbye ? " goodbye" : "");
}

} // namespace

// Qt Test runs the slots in the order declared and calls a slot once for every row its _data
// partner adds. The class has no fields, so the tests share nothing but the constants above.
class tst_mDNSPayload : public QObject
{
    Q_OBJECT

private slots:
    void header();
    void responseFlags_data();
    void responseFlags();
    void payload_data();
    void payload();
    void instances_data();
    void instances();
    void deviceCodes();
    void window_data();
    void window();
    void bounds();
    void roomForGateways_data();
    void roomForGateways();
    void longPointerChains();
};

void tst_mDNSPayload::header()
{
    // Six different values, so two fields read in the wrong order cannot pass.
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
    // Reading the header has to consume exactly its 12 bytes, as a caller that goes on with the
    // same stream expects the first question or record there.
    QCOMPARE(stream.device()->pos(), qint64(12));
}

// A message counts as a response when the top bit is set and both opcode and response code are 0;
// the authoritative (0x0400) and truncated (0x0200) bits make no difference. 0x8C00 has opcode 1
// in the bits of mask 0x7800, 0x8403 has response code 3 in the low four.
void tst_mDNSPayload::responseFlags_data()
{
    QTest::addColumn<quint16>("flags");
    QTest::addColumn<bool>("response");
    QTest::newRow("authoritative answer") << quint16(0x8400) << true;
    QTest::newRow("AA clear") << quint16(0x8000) << true;
    QTest::newRow("truncated") << quint16(0x8600) << true;
    QTest::newRow("a query") << quint16(0x0000) << false;
    QTest::newRow("opcode 1") << quint16(0x8C00) << false;
    QTest::newRow("response code 3") << quint16(0x8403) << false;
}

void tst_mDNSPayload::responseFlags()
{
    QFETCH(quint16, flags);
    QByteArray bytes = be16(0) + be16(flags) + be16(1) + be16(4) + be16(0) + be16(0);
    QDataStream stream(bytes);
    stream.setByteOrder(QDataStream::BigEndian);
    // QTEST compares with the value of the named column in the current row.
    QTEST(DNSHeader(stream).isResponse(), "response");
}

// Rows go from well formed text records over standard responders to broken messages. Where an
// instance lacks a readable SRV or TXT the expected result is the empty one: port "0", no name and
// no further key.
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
    // 300 is 0x12C and its low 8 bits are 0x2C = 44, a code without a name. The property is still
    // there with an empty value, so the key's presence alone does not tell that the device is
    // known.
    QTest::newRow("device code cut to 8 bits, not in table")
        << answer({"SN=1", "DC=300"})
        << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Serial number", "1"}, {"Device code", ""}};
    QTest::newRow("device code not a number")
        << answer({"DC=abc"}) << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Device code", ""}};
    // The key ends at the first equals sign, so SN=1=2 gives the value "1=2".
    QTest::newRow("a value runs to the end, empty box kept")
        << answer({"SN=1=2", "BN="})
        << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Serial number", "1=2"}, {"Box Number", ""}};
    QTest::newRow("keys in any case")
        << answer({"sn=6000", "dC=100", "Bn=3"})
        << Properties{
               {"Port", "5000"}, {"name", "GXRN-40"}, {"Serial number", "6000"}, {"Device code", code100}, {"Box Number", "3"}};
    // A bare SN without an equals sign counts as the first use of the key. The later SN=5 is then
    // a repeat and is ignored, so no serial number comes out at all.
    QTest::newRow("a key without a value")
        << answer({"SN", "SN=5", "BN=2"}) << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Box Number", "2"}};
    // A zero length string moves the reader on by one byte; taking it as the end of the text would
    // lose the SN=9 behind it.
    QTest::newRow("empty string takes its length byte only")
        << answer({"", "SN=9"}) << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Serial number", "9"}};
    // Repeats are found without regard to case: sn=2 is a second SN and does not replace the 1.
    QTest::newRow("the first of a repeated key counts")
        << answer({"SN=1", "sn=2", "SN=3"}) << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Serial number", "1"}};
    // 50000 does not fit a signed 16 bit number and would come out as -15536 if read as one.
    QTest::newRow("port above 32767 unsigned")
        << answer({}, 50000) << Properties{{"Port", "50000"}, {"name", "GXRN-40"}};
    // The SRV announces 20 bytes of data and the datagram stops right there, although the header
    // counts four answers.
    QTest::newRow("ends after the SRV length field") << (dnsHeader() + ptr("GXRN-40") + kPointer + be16(33)
                                                         + be16(0x8001) + QByteArray::fromHex("00000078") + be16(20))
                                                     << Properties{{"Port", "0"}, {"name", ""}};
    // An instance is read only with its own SRV and TXT.
    const Properties none{{"Port", "0"}, {"name", ""}};
    // 0x8000 also turns negative in a signed 16 bit length, so a signed bounds check would let it
    // pass.
    QTest::newRow("TXT length beyond the datagram")
        << (dnsHeader() + ptr("GXRN-40") + srv(5000, "GXRN-40") + a() + txt({"SN=1"}, 0x8000)) << none;
    // The record claims 40 bytes and carries 6. A partly present TXT is not used for the bytes
    // that did arrive, and without it the complete SRV does not make an instance either.
    QTest::newRow("TXT cut off by the end of the datagram")
        << (dnsHeader() + ptr("GXRN-40") + srv(5000, "GXRN-40") + a() + txt({"SN=77"}, 40)) << none;
    // C01E points at offset 30, the zero byte closing the service name, so this TXT belongs to the
    // root name and not to GXRN-40. There is no SRV in the message either.
    QTest::newRow("TXT only") << message({ptr("GXRN-40"), txt({"SN=1"}).replace(0, 2, be16(0xC01E))}) << none;
    QTest::newRow("a printer's answer with a serial number key") << message(printer()) << none;
    // instances() still lists a leaving instance, marked as goodbye, while the flat properties
    // leave it out.
    QTest::newRow("avahi-daemon's goodbye") << kAvahiGoodbye << none;
    // A time to live of 0 on all three records gives the same result as the captured goodbye.
    QTest::newRow("goodbye") << message({ptrTo("GXRN-40", 0), srvOf("GXRN-40", 5000, "gw", 0), txtOf("GXRN-40", {"SN=1"}, 0)})
                             << none;
    // Labels are bytes on the wire and are decoded as UTF-8; the two bytes C3 A9 become one
    // character.
    QTest::newRow("UTF-8 name") << answer({}, 1, "Gateway-\xc3\xa9")
                                << Properties{{"Port", "1"}, {"name", QString::fromUtf8("Gateway-\xc3\xa9")}};
    QTest::newRow("empty datagram") << QByteArray() << Properties{{"Port", "0"}, {"name", ""}};

    // A standard responder: records in its own order and sections, names compressed.
    QTest::newRow("avahi-daemon's reply") << kAvahiReply << kAvahiGateway;
    QTest::newRow("avahi order, four answers") << avahiOrder(4) << kAvahiGateway;
    // The flat properties are those of GXRN-60, whose PTR comes first in the message.
    QTest::newRow("avahi-daemon's answer of four instances") << kAvahiFourInstances << kAvahiGateway;
    // A reply that also carries another service's records, answered in the same message.
    // _ipp._tcp.local at 12, its instance at 39, "local" at 22.
    const QByteArray printer = label("_ipp") + label("_tcp") + label("local") + QByteArray(1, '\0');
    // These three records go in front, which moves the gateway's names away from offset 41;
    // avahiOrder() works out its pointers from the longer head. C027 is offset 39, the printer's
    // instance name, and C016 is offset 22, "local".
    const QByteArray other = record(printer, 12, label("printer") + be16(0xC00C))
        + record(be16(0xC027), 16, label("SN=999"))
        + record(be16(0xC027), 33, be16(0) + be16(0) + be16(631) + label("prn") + be16(0xC016));
    // Both are owned by the name at offset 12, the printer's service, so they belong to no host of
    // a gateway. They bring the message to 3 + 4 + 2 = 9 records.
    const QByteArray addresses =
        record(be16(0xC00C), 28, QByteArray(16, '\x01')) + record(be16(0xC00C), 1, "\x01\x02\x03\x04");
    QTest::newRow("nine records, another service's first") << avahiOrder(9, other, addresses) << kAvahiGateway;
    QByteArray additional = avahiOrder(4);
    // Bytes 6 and 7 of the header hold the answer count, 10 and 11 the additional count. The
    // records stay where they are; the split into 1 and 3 still adds up to four.
    additional.replace(6, 2, be16(1));
    additional.replace(10, 2, be16(3));
    QTest::newRow("records in the additional section") << additional << kAvahiGateway;
    // The question puts the first record past offset 12, so kPointer would miss the instance name;
    // the row therefore uses the uncompressed helpers.
    const QByteArray question = dnsHeader(0x8400, 3, 0, 1) + kService + be16(12) + be16(1);
    QTest::newRow("a question is passed over")
        << (question + ptrTo("GXRN-40") + srvOf("GXRN-40", 5000, "GXRN-40") + txtOf("GXRN-40", {"SN=8"}))
        << Properties{{"Port", "5000"}, {"name", "GXRN-40"}, {"Serial number", "8"}};
    // Three records are counted and the TXT is the fourth, so the instance stays without a text
    // record and is not read.
    QTest::newRow("records beyond the counts are not read")
        << (dnsHeader(0x8400, 3) + ptr("GXRN-40") + srv(5000, "GXRN-40") + a() + txt({"SN=8"})) << none;

    // Broken names and records.
    QByteArray loop = avahiOrder(4);
    const int target = loop.indexOf(label("vexa-gw"));
    // The label takes 8 bytes, so target + 8 is the pointer behind it, made to point at itself. A
    // name that cannot be read costs the instance its name only; port and text are still reported.
    loop.replace(target + 8, 2, be16(quint16(0xC000 | (target + 8))));
    QTest::newRow("target name pointing at itself") << loop
                                                    << Properties{{"Port", "5000"},
                                                                  {"name", ""},
                                                                  {"Serial number", "6000"},
                                                                  {"Device code", DNSPayload::deviceCodeName(100)},
                                                                  {"Box Number", "5"}};
    QByteArray forward = avahiOrder(4);
    // A pointer may only go back to an earlier offset. It overwrites two bytes in place, so the
    // record's length field stays right and the records behind it are still found.
    forward.replace(target, 2, be16(quint16(0xC000 | (target + 2))));
    QTest::newRow("target name pointing forward") << forward
                                                  << Properties{{"Port", "5000"},
                                                                {"name", ""},
                                                                {"Serial number", "6000"},
                                                                {"Device code", DNSPayload::deviceCodeName(100)},
                                                                {"Box Number", "5"}};
    QByteArray outside = avahiOrder(4);
    // 0xFFFF is a pointer to offset 16383, far behind the end of this short datagram.
    outside.replace(target, 2, be16(0xFFFF));
    QTest::newRow("target name pointing outside the datagram")
        << outside
        << Properties{{"Port", "5000"},
                      {"name", ""},
                      {"Serial number", "6000"},
                      {"Device code", DNSPayload::deviceCodeName(100)},
                      {"Box Number", "5"}};
    QByteArray instanceLoop = avahiOrder(4);
    // GXRN-60 starts at 41 and takes 8 bytes, so its pointer is at 49. The TXT and SRV owners
    // point at 41 and run into the same loop, so unlike a bad target name this loses the whole
    // instance.
    instanceLoop.replace(49, 2, be16(0xC000 | 49)); // the PTR's pointer behind GXRN-60
    QTest::newRow("instance name in a loop") << instanceLoop << none;
    // Three bytes into the host label, which leaves the SRV's length running past the end of the
    // datagram. The TXT in front of it is complete but does not make an instance by itself.
    QTest::newRow("SRV cut off inside its data")
        << avahiOrder(4).left(avahiOrder(4).indexOf(label("vexa-gw")) + 3) << none;
    const Properties chained{{"Port", "5000"}, {"name", "vexa-gw"}, {"Serial number", "1"}};
    // The bound itself is still allowed; the row with one hop more loses the name and keeps port
    // and serial number. The two rows together fix which side of the comparison the bound is on.
    QTest::newRow("pointer hops at the bound") << pointerChain(DNSPayload::MAX_POINTER_HOPS) << chained;
    Properties unnamed = chained;
    unnamed.insert("name", "");
    QTest::newRow("pointer hops over the bound") << pointerChain(DNSPayload::MAX_POINTER_HOPS + 1) << unnamed;
    // The record is given 4 bytes: the length byte 4 and "SN=". The string needs one character
    // more, which the datagram does hold, so just the record's own length can stop the read. The
    // string is dropped while the TXT still counts as the instance's, hence port and name.
    QTest::newRow("TXT string running past its record")
        << (dnsHeader() + ptr("GXRN-40") + srv(5000, "GXRN-40") + a() + txt({"SN=1"}, 4) + QByteArray("1xyz"))
        << Properties{{"Port", "5000"}, {"name", "GXRN-40"}};
    // Promises four questions, four answers and four additional records with nothing behind the
    // header.
    QTest::newRow("header only") << dnsHeader(0x8400, 4, 4, 4) << Properties{{"Port", "0"}, {"name", ""}};
}

void tst_mDNSPayload::payload()
{
    QFETCH(QByteArray, datagram);
    QTEST(read(datagram), "expected");
}

void tst_mDNSPayload::instances_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("expected");

    const QString code100 = DNSPayload::deviceCodeName(100);
    // The reply also has an AAAA record for the host; the addresses listed are the IPv4 ones, in
    // message order.
    QTest::newRow("avahi-daemon's reply")
        << kAvahiReply
        << QStringList{"GXRN-60._tavix._tcp.local Box Number=5;Device code=" + code100
                       + ";Port=5000;Serial number=6000;name=vexa-gw @198.51.100.254,198.51.100.2"};
    // The order is that of the PTR records in the message, not of names or ports, so GXRN-70 is
    // second.
    QTest::newRow("avahi-daemon's answer of four instances")
        << kAvahiFourInstances
        << QStringList{"GXRN-60._tavix._tcp.local Box Number=5;Device code=" + code100
                           + ";Port=5000;Serial number=6000;name=vexa-gw @198.51.100.254,198.51.100.2",
                       "GXRN-70._tavix._tcp.local Port=5003;Serial number=7000;name=gw-far @198.51.100.1",
                       "GXRN-62._tavix._tcp.local Box Number=7;Port=5002;Serial number=6002;name=vexa-gw "
                       "@198.51.100.254,198.51.100.2",
                       "GXRN-61._tavix._tcp.local Box Number=6;Port=5001;Serial number=6001;name=vexa-gw "
                       "@198.51.100.254,198.51.100.2"};
    // The host's address records are live in this message, yet the instance is a goodbye: that is
    // decided by its own records.
    QTest::newRow("avahi-daemon's goodbye")
        << kAvahiGoodbye
        << QStringList{"GXRN-69._tavix._tcp.local Port=5009;Serial number=6900;name=vexa-gw "
                       "@198.51.100.254,198.51.100.2 goodbye"};
    // One A record serves all three instances, as addresses are looked up by the SRV's host name.
    QTest::newRow("three instances, one host")
        << message({ptrTo("GW-1"), ptrTo("GW-2"), ptrTo("GW-3"), srvOf("GW-1", 5001, "gw"), txtOf("GW-1", {"SN=1"}),
                    srvOf("GW-2", 5002, "gw"), txtOf("GW-2", {"SN=2"}), srvOf("GW-3", 5003, "gw"),
                    txtOf("GW-3", {"SN=3"}), aOf("gw", "c6336428")})
        << QStringList{"GW-1._tavix._tcp.local Port=5001;Serial number=1;name=gw @198.51.100.40",
                       "GW-2._tavix._tcp.local Port=5002;Serial number=2;name=gw @198.51.100.40",
                       "GW-3._tavix._tcp.local Port=5003;Serial number=3;name=gw @198.51.100.40"};
    // GW-2's text record comes first, but GW-1 leads the result since its PTR does. A TXT does not
    // set an instance's place in the list.
    QTest::newRow("each instance its own SRV and TXT, in any order")
        << message({txtOf("GW-2", {"SN=2"}), ptrTo("GW-1"), ptrTo("GW-2"), srvOf("GW-2", 5002, "b"),
                    srvOf("GW-1", 5001, "a"), txtOf("GW-1", {"SN=1"})})
        << QStringList{"GW-1._tavix._tcp.local Port=5001;Serial number=1;name=a @",
                       "GW-2._tavix._tcp.local Port=5002;Serial number=2;name=b @"};
    QTest::newRow("a printer beside the gateway")
        << message(printer() + QList<QByteArray>{ptrTo("GW"), srvOf("GW", 5000, "gw"), txtOf("GW", {"SN=6000"})})
        << QStringList{"GW._tavix._tcp.local Port=5000;Serial number=6000;name=gw @"};
    // An SRV owned by a name under the service is enough to make the instance known; a PTR is not
    // needed.
    QTest::newRow("an instance named by its SRV alone")
        << message({srvOf("GW", 5000, "gw"), txtOf("GW", {"SN=7"})})
        << QStringList{"GW._tavix._tcp.local Port=5000;Serial number=7;name=gw @"};
    // The PTR alone has a time to live of 0. That marks the instance as leaving even though SRV
    // and TXT in the same message are live.
    QTest::newRow("goodbye") << message({ptrTo("GW", 0), srvOf("GW", 5000, "gw"), txtOf("GW", {"SN=7"})})
                             << QStringList{"GW._tavix._tcp.local Port=5000;Serial number=7;name=gw @ goodbye"};
    // DNS names compare without regard to ASCII case, so all four records are of one instance; it
    // keeps the spelling seen first.
    QTest::newRow("an instance twice, names in any case")
        << message({ptrTo("GW"), ptrTo("gw"), srvOf("GW", 5000, "gw"), txtOf("Gw", {"SN=7"})})
        << QStringList{"GW._tavix._tcp.local Port=5000;Serial number=7;name=gw @"};
    QTest::newRow("TXT only") << message({ptrTo("GW"), txtOf("GW", {"SN=7"})}) << QStringList{};
    QTest::newRow("A records of another host")
        << message({ptrTo("GW"), srvOf("GW", 5000, "gw"), txtOf("GW", {"SN=7"}), aOf("other", "c6336429"),
                    aOf("gw", "c633642a"), aOf("gw", "c633642b")})
        << QStringList{"GW._tavix._tcp.local Port=5000;Serial number=7;name=gw @198.51.100.42,198.51.100.43"};
}

void tst_mDNSPayload::instances()
{
    QFETCH(QByteArray, datagram);
    const DNSPayload payload(datagram);
    QStringList read;
    // Keeps the payload's own order and does not sort, so the rows check the order as well.
    for (const DNSServiceInstance &instance : payload.instances())
        read << describe(instance);
    QTEST(read, "expected");
}

void tst_mDNSPayload::deviceCodes()
{
    for (const int code : {78, 100, 101, 121, 195, 220})
        QVERIFY2(!DNSPayload::deviceCodeName(quint8(code)).isEmpty(), qPrintable(QString::number(code)));
    // 44 is what DC=300 is cut down to, which is why that row of the payload test expects an empty
    // name.
    QVERIFY(DNSPayload::deviceCodeName(44).isEmpty());
    QVERIFY(DNSPayload::deviceCodeName(0).isEmpty());
    QCOMPARE(DNSPayload::propertyNameForKey(QStringLiteral("SN")), QStringLiteral("Serial number"));
    QCOMPARE(DNSPayload::propertyNameForKey(QStringLiteral("DC")), QStringLiteral("Device code"));
    QCOMPARE(DNSPayload::propertyNameForKey(QStringLiteral("BN")), QStringLiteral("Box Number"));
    QCOMPARE(DNSPayload::propertyNameForKey(QStringLiteral("sN")), QStringLiteral("Serial number"));
    // The bytes C5 BF are U+017F, the long s, which Unicode case folding turns into a plain s. A
    // comparison with full case folding would take this key for SN, so keys have to be folded as
    // ASCII only.
    QVERIFY(DNSPayload::propertyNameForKey(QString::fromUtf8("\xc5\xbfN")).isEmpty()); // not an ASCII letter
}

// Rows feed several messages to one DNSInstanceTable in order of arrival. An instance is listed
// once it has both SRV and TXT, in whichever messages they came, and later records replace earlier
// ones.
void tst_mDNSPayload::window_data()
{
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QStringList>("expected");

    // These locals hide the helper functions ptr(), srv() and txt() within this function, so the
    // rows call ptrTo(), srvOf() and txtOf() for any variation.
    const QByteArray ptr = ptrTo("GW");
    const QByteArray srv = srvOf("GW", 5000, "gw");
    const QByteArray txt = txtOf("GW", {"SN=1", "BN=5"});
    // Same data as the live records with a time to live of 0; the data matters, as a goodbye for
    // other data does not withdraw the held record.
    const QByteArray goodbye = message({ptrTo("GW", 0), srvOf("GW", 5000, "gw", 0), txtOf("GW", {"SN=1", "BN=5"}, 0)});
    // Ends at the "@", so a row appends the addresses it expects, or " goodbye".
    const QString live = "GW._tavix._tcp.local Box Number=5;Port=5000;Serial number=1;name=gw @";
    // A responder splits its answer where it likes.
    QTest::newRow("PTR and SRV, then TXT and A")
        << QList<QByteArray>{message({ptr, srv}), message({txt, aOf("gw", "c6336428")})}
        << QStringList{live + "198.51.100.40"};
    QTest::newRow("TXT first, A, then PTR and SRV")
        << QList<QByteArray>{message({txt}), message({aOf("gw", "c6336428")}), message({ptr, srv})}
        << QStringList{live + "198.51.100.40"};
    QTest::newRow("SRV alone names it, TXT later")
        << QList<QByteArray>{message({srv}), message({txt})} << QStringList{live};
    // The repeated PTR does not make up for the missing text record, so nothing is listed.
    QTest::newRow("never a TXT") << QList<QByteArray>{message({ptr, srv}), message({ptr})} << QStringList{};
    // What was said last holds.
    QTest::newRow("a goodbye later") << QList<QByteArray>{message({ptr, srv, txt}), goodbye}
                                     << QStringList{live + " goodbye"};
    // The held SRV and TXT are not withdrawn here; the PTR's goodbye is enough, and port and text
    // are still reported with it.
    QTest::newRow("a PTR goodbye alone later")
        << QList<QByteArray>{message({ptr, srv, txt}), message({ptrTo("GW", 0)})} << QStringList{live + " goodbye"};
    // The goodbye mark is not final: live records that follow take it back.
    QTest::newRow("back after a goodbye")
        << QList<QByteArray>{message({ptr, srv, txt}), goodbye, message({ptr, srv, txt})} << QStringList{live};
    // No PTR is repeated. The new SRV and TXT replace the held ones as a whole, and the instance
    // is still listed once.
    QTest::newRow("a cache-flush update of port and text")
        << QList<QByteArray>{message({ptr, srv, txt}),
                             message({srvOf("GW", 5005, "gw"), txtOf("GW", {"SN=1", "BN=9"})})}
        << QStringList{"GW._tavix._tcp.local Box Number=9;Port=5005;Serial number=1;name=gw @"};
    // Within one message the records take effect in order, so the live SRV for 5005 follows the
    // goodbye for 5000 and holds.
    QTest::newRow("a goodbye SRV before the live one, one message")
        << QList<QByteArray>{message({ptr, srvOf("GW", 5000, "gw", 0), srvOf("GW", 5005, "gw"), txt})}
        << QStringList{"GW._tavix._tcp.local Box Number=5;Port=5005;Serial number=1;name=gw @"};
    // The goodbye names port 5000 while 5005 is held by then, so it withdraws nothing. Matching by
    // instance name alone would wrongly mark the gateway as gone.
    QTest::newRow("the old port's goodbye after the update")
        << QList<QByteArray>{message({ptr, srv, txt}), message({srvOf("GW", 5005, "gw"), srvOf("GW", 5000, "gw", 0)})}
        << QStringList{"GW._tavix._tcp.local Box Number=5;Port=5005;Serial number=1;name=gw @"};
    // Here the goodbye's data is that of the held SRV and it comes last, so it does count.
    QTest::newRow("the held SRV's goodbye last in one message")
        << QList<QByteArray>{message({ptr, srv, txt, srvOf("GW", 5000, "gw", 0)})} << QStringList{live + " goodbye"};
    // The same rule for text: the goodbye carries BN=5, the table holds BN=9 already.
    QTest::newRow("the old text's goodbye after the new text")
        << QList<QByteArray>{message({ptr, srv, txt}),
                             message({txtOf("GW", {"SN=1", "BN=9"}), txtOf("GW", {"SN=1", "BN=5"}, 0)})}
        << QStringList{"GW._tavix._tcp.local Box Number=9;Port=5000;Serial number=1;name=gw @"};
    // The instance keeps the spelling it was first seen with, GW, while "name" comes from the
    // latest SRV and turns into the upper case GW of its target.
    QTest::newRow("another letter case later is the same instance")
        << QList<QByteArray>{message({ptr, srv, txt}),
                             message({ptrTo("gw"), srvOf("gW", 5001, "GW"), txtOf("Gw", {"SN=1", "BN=5"})})}
        << QStringList{"GW._tavix._tcp.local Box Number=5;Port=5001;Serial number=1;name=GW @"};
    QTest::newRow("an address withdrawn, another kept")
        << QList<QByteArray>{message({ptr, srv, txt, aOf("gw", "c6336428"), aOf("gw", "c6336429")}),
                             message({aOf("GW", "c6336428", 0), aOf("gw", "c6336429")})}
        << QStringList{live + "198.51.100.41"};
    // B's text arrives before its SRV and has to be kept until then. A and B stay in the order of
    // their PTR records.
    QTest::newRow("two instances, each split its own way")
        << QList<QByteArray>{message({ptrTo("A"), ptrTo("B"), srvOf("A", 5001, "gw")}),
                             message({txtOf("B", {"SN=2"}), txtOf("A", {"SN=1"})}), message({srvOf("B", 5002, "gw")})}
        << QStringList{"A._tavix._tcp.local Port=5001;Serial number=1;name=gw @",
                       "B._tavix._tcp.local Port=5002;Serial number=2;name=gw @"};
}

void tst_mDNSPayload::window()
{
    QFETCH(QList<QByteArray>, messages);
    DNSInstanceTable table;
    // One table for all messages of a row: the order of the loop is the order of arrival that the
    // rows rely on.
    for (const QByteArray &datagram : std::as_const(messages))
        table.add(DNSPayload(datagram), QStringLiteral("198.51.100.40"));
    QStringList read;
    for (const DNSServiceInstance &instance : table.instances()) {
        read << describe(instance);
        // The sender given to add() comes back with each instance, next to the addresses from the
        // records.
        QCOMPARE(instance.sender, QStringLiteral("198.51.100.40"));
    }
    QTEST(read, "expected");
}

void tst_mDNSPayload::bounds()
{
    // 357 instances in one message, then more hosts and addresses than are held.
    QList<QByteArray> records;
    // Names run from GW-0 to GW-356, 1071 records in all, more instances than the table's bound.
    for (int i = 0; i < 357; ++i) {
        const QByteArray name = "GW-" + QByteArray::number(i);
        records << ptrTo(name) << srvOf(name, quint16(5000 + i), "gw") << txtOf(name, {"SN=" + QByteArray::number(i)});
    }
    const QByteArray many = message(records);
    // The message has to fit a datagram for the test to stand for something that can arrive.
    QVERIFY(many.size() < 65536);
    const DNSPayload payload(many);
    // The payload applies the table's bound already while reading one message. The first ones are
    // kept: GW-0 to GW-255 are 256 instances.
    QCOMPARE(payload.instances().size(), DNSInstanceTable::MAX_INSTANCES);
    QCOMPARE(payload.instances().last().name, QStringLiteral("GW-255._tavix._tcp.local"));

    DNSInstanceTable table;
    table.add(payload);
    // Those held are kept up to date; no further one is taken.
    table.add(DNSPayload(message({srvOf("GW-3", 6003, "gw"), ptrTo("GW-300"), srvOf("GW-300", 1, "gw"),
                                  txtOf("GW-300", {"SN=300"})})));
    const QList<DNSServiceInstance> held = table.instances();
    QCOMPARE(held.size(), DNSInstanceTable::MAX_INSTANCES);
    // Index 3 is GW-3, first read with port 5003. A full table still takes new records of an
    // instance it holds.
    QCOMPARE(held.at(3).properties.value("Port"), QStringLiteral("6003"));

    QList<QByteArray> addresses;
    for (int i = 0; i < 300; ++i)
        addresses << aOf("h" + QByteArray::number(i % 260), QByteArray::number(0xC6336400 + i, 16));
    DNSInstanceTable hosts;
    hosts.add(DNSPayload(message(addresses)));
    QList<QByteArray> tail;
    for (int i = 0; i < 20; ++i)
        tail << aOf("h1", QByteArray::number(0xC6336500 + i, 16));
    // X and Y are named only now, after the address records of their hosts came in an earlier
    // message, so addresses have to be held before any SRV refers to them.
    hosts.add(DNSPayload(message(tail + QList<QByteArray>{ptrTo("X"), srvOf("X", 1, "h1"), txtOf("X", {"SN=1"}),
                                                          ptrTo("Y"), srvOf("Y", 1, "h259"), txtOf("Y", {"SN=2"})})));
    const QList<DNSServiceInstance> both = hosts.instances();
    QCOMPARE(both.size(), 2);
    QCOMPARE(both.at(0).addresses.size(), DNSInstanceTable::MAX_ADDRESSES_PER_HOST);
    // The earliest address survives: at the bound further ones are refused and do not push out
    // those held.
    QCOMPARE(both.at(0).addresses.first(), QStringLiteral("198.51.100.1"));
    QCOMPARE(both.at(1).addresses, QStringList{}); // a host beyond the bound
}

void tst_mDNSPayload::roomForGateways_data()
{
    // A full table, then the records of instance X in another message.
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("notHeld");

    // Fills the table exactly to its bound with instances that share one text and one time to
    // live, so a row decides with these two whether they may give way.
    const auto full = [](const QList<QByteArray> &text, quint32 ttl) {
        QList<QByteArray> records;
        for (int i = 0; i < DNSInstanceTable::MAX_INSTANCES; ++i) {
            const QByteArray name = "I-" + QByteArray::number(i);
            records << ptrTo(name, ttl) << srvOf(name, quint16(5000 + i), "gw", ttl) << txtOf(name, text, ttl);
        }
        return message(records);
    };
    // X is live, has an SRV and a serial number: the kind of instance that room has to be made
    // for.
    const QByteArray gateway = message({ptrTo("X"), srvOf("X", 6000, "gw"), txtOf("X", {"SN=77"})});
    QTest::newRow("full of instances without a serial number")
        << QList<QByteArray>{full({"BN=1"}, 120), gateway} << true << 0;
    // An empty serial number counts as none, so these instances give way just like those without
    // the key.
    QTest::newRow("full of instances with an empty serial number")
        << QList<QByteArray>{full({"SN="}, 120), gateway} << true << 0;
    QTest::newRow("full of leaving instances") << QList<QByteArray>{full({"SN=1"}, 0), gateway} << true << 0;
    // I-9 is a full gateway until its goodbye; that one place is enough for X.
    QTest::newRow("full of gateways that leave later")
        << QList<QByteArray>{full({"SN=1"}, 120), message({ptrTo("I-9", 0)}), gateway} << true << 0;
    // Live gateways are not pushed out by a newcomer. X is left out and the count of those not
    // held goes to 1.
    QTest::newRow("full of gateways") << QList<QByteArray>{full({"SN=1"}, 120), gateway} << false << 1;
    // X has a text without a serial number and Y is leaving, so neither may be a gateway and
    // neither is counted.
    QTest::newRow("full of gateways, then one without a serial number and a goodbye")
        << QList<QByteArray>{full({"SN=1"}, 120), message({txtOf("X", {"BN=1"}), ptrTo("Y", 0)})} << false << 0;
    // X is counted at first, as its text is still to come and it may be a gateway. The text
    // without a serial number takes it off the count again, and Z's goodbye does the same for Z.
    QTest::newRow("full of gateways, one not held shown to be none later")
        << QList<QByteArray>{full({"SN=1"}, 120), message({ptrTo("X"), srvOf("X", 6000, "gw")}),
                             message({txtOf("X", {"BN=1"})}), message({ptrTo("Z"), ptrTo("Z", 0)})}
        << false << 0;
    // Counts instances and not messages: the same X twice is still 1.
    QTest::newRow("full of gateways, a second word on the one not held")
        << QList<QByteArray>{full({"SN=1"}, 120), gateway, gateway} << false << 1;
    // X is counted on its SRV, then I-9 leaves, then X's records come again and find room. Being
    // held takes X off the count, which ends at 0.
    QTest::newRow("not held, then room and a second word")
        << QList<QByteArray>{full({"SN=1"}, 120), message({srvOf("X", 6000, "gw")}), message({ptrTo("I-9", 0)}),
                             gateway}
        << true << 0;
}

// Checks three things for a row: the table never exceeds its bound at the end, X is there or not,
// and the number left out is right.
void tst_mDNSPayload::roomForGateways()
{
    // Instances that cannot be gateways as they stand take no room ahead of
    // one that may be; one that finds no room is counted.
    QFETCH(QList<QByteArray>, messages);
    QFETCH(bool, held);
    DNSInstanceTable table;
    for (const QByteArray &datagram : std::as_const(messages))
        table.add(DNSPayload(datagram));
    const QList<DNSServiceInstance> instances = table.instances();
    QVERIFY(instances.size() <= DNSInstanceTable::MAX_INSTANCES);
    // Searched by name, as the place X takes in the list is not part of what is tested.
    const auto x = std::find_if(instances.cbegin(), instances.cend(),
                                [](const DNSServiceInstance &i) { return i.name == "X._tavix._tcp.local"; });
    QCOMPARE(x != instances.cend(), held);
    // The comparison before this returns from the test when it fails, so x is a valid iterator
    // here. Its records have to be complete, not just its name present.
    if (held)
        QCOMPARE(describe(*x), QStringLiteral("X._tavix._tcp.local Port=6000;Serial number=77;name=gw @"));
    QTEST(table.instancesNotHeld(), "notHeld");
}

void tst_mDNSPayload::longPointerChains()
{
    // A full-size datagram: a chain of runs of one label and a pointer to the
    // run before, 127 labels of "a" at its end (255 bytes), 3 900 A records
    // owning a pointer to that end (127 hops, at the bound), one owning a
    // pointer to that pointer (128 hops), and a gateway instance. Every
    // record within the bound reads, the one beyond it does not.
    const QByteArray head = dnsHeader(0x8400, 0);
    // Filled in by labelChain() with the offset to point at, so it may be read only after the next
    // statement.
    int end = 0;
    // The chain starts behind the filler record's owner and fixed fields.
    QByteArray body = record(be16(0xC00C), 99, labelChain(head.size() + 2 + 10, 127, &end));
    const QByteArray owner = be16(quint16(0xC000 | end));
    // The first A record's owner pointer, right behind the filler and so well within the 14 bits a
    // pointer has for its offset.
    const int firstOwnerAt = head.size() + body.size();
    // Starts at 1 for the filler record; the loop adds one for each A record.
    int count = 1;
    // 16 bytes each, 62400 in all: a reader that follows the chain anew for every owner has 3900
    // times 127 hops to do.
    for (int i = 0; i < 3900; ++i, ++count)
        body += record(owner, 1, QByteArray::fromHex("c6336428"));
    // Its owner points at the first A record's owner, which is a pointer itself, so one hop is
    // added to the 127. The address ends in .41 to tell it from the others.
    body += record(be16(quint16(0xC000 | firstOwnerAt)), 1, QByteArray::fromHex("c6336429"));
    body += ptrTo("GW") + srvOf("GW", 5000, "gw") + txtOf("GW", {"SN=42"});
    // The A record over the bound, and PTR, SRV and TXT, which makes 3905 records.
    count += 4;
    QByteArray datagram = head + body;
    // The header was built with an answer count of 0, as the number was not known yet; it is at
    // bytes 6 and 7.
    datagram.replace(6, 2, be16(quint16(count)));
    QVERIFY2(datagram.size() <= 65535, qPrintable(QString::number(datagram.size())));

    const DNSPayload payload(datagram);
    // The 3900 A records and PTR, SRV, TXT. The filler and the A record with 128 hops are counted
    // in the header but give no record.
    QCOMPARE(payload.records().size(), 3900 + 3);
    // 127 labels of two bytes and the closing zero make 255 bytes, the longest name DNS allows; as
    // text it has no dot at the end.
    const QString longName = QStringList(127, QStringLiteral("a")).join('.');
    for (int i = 0; i < 3900; ++i) {
        const DNSServiceRecord &a = payload.records().at(i);
        QCOMPARE(a.kind, DNSServiceRecord::Kind::Address);
        QCOMPARE(a.name, longName);
        QCOMPARE(a.address, quint32(0xC6336428));
    }
    // The gateway stands behind all the chained names and is still read in full. The parentheses
    // around the expected value keep the macro from splitting it at its commas.
    QCOMPARE(payload.properties(), (Properties{{"Port", "5000"}, {"name", "gw"}, {"Serial number", "42"}}));
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_mDNSPayload)
#include "tst_mDNSPayload.moc"
