/*
 * Tests ZQUtilities: the sequence counter of its shared instance, serial numbers written as text
 * and read back, checks of IPv4 addresses, two regular expressions and a random number. The
 * counter tests work on the same instance and depend on their order: the first needs an untouched
 * counter, while the later ones start from wherever it stands, set it, or replace the instance.
 * The rest are mostly tables, where a slot ending in _data supplies the rows for the slot it is
 * named after.
 */
#include "dictionary/ZQUtilities.h"

#include <QtTest>

#include <algorithm>
#include <thread>
#include <vector>

class tst_ZQUtilities : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: a fresh process hands out 1, then 2.
    void firstSequenceNumbers();
    void sequenceNumbersFromManyThreads();
    void sequenceNumberWrapsToZero();
    void freshInstanceAfterDelete();

    void serialToString_data();
    void serialToString();
    void serialToInt_data();
    void serialToInt();
    void serialRoundTrip_data();
    void serialRoundTrip();
    void sanitize_data();
    void sanitize();

    void reservedAddress_data();
    void reservedAddress();
    void validUnicast_data();
    void validUnicast();

    void ipAddressRegex_data();
    void ipAddressRegex();
    void nameRegex_data();
    void nameRegex();

    void randomNumberWithinOneDay();
};

void tst_ZQUtilities::firstSequenceNumbers()
{
    ZQUtilities *utilities = ZQUtilities::getInstance();
    QVERIFY(utilities);
    // A second call must hand back the same object, or each caller would count for itself.
    QCOMPARE(ZQUtilities::getInstance(), utilities);
    QCOMPARE(utilities->getSequenceNumber(), 1u);
    QCOMPARE(utilities->getSequenceNumber(), 2u);
}

// Eight threads take 50000 numbers each, and the 400000 results must form one unbroken run. If
// reading and advancing the counter were separate steps, two threads could receive the same
// number.
void tst_ZQUtilities::sequenceNumbersFromManyThreads()
{
    constexpr int threadCount = 8;
    constexpr int perThread = 50000;
    ZQUtilities *utilities = ZQUtilities::getInstance();
    // Takes one number to learn where the counter stands. Right after firstSequenceNumbers this
    // call gives 3, so start is 4, the threads get 4 to 400003 and the last check expects 400004.
    const quint32 start = utilities->getSequenceNumber() + 1;

    // One list per thread, all created before the first thread starts. Each thread writes only to
    // its own element, so no lock is needed.
    std::vector<std::vector<quint32>> taken(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop changes it while earlier threads are running.
        // The reference to taken stays valid because the threads are joined before the function
        // ends.
        threads.emplace_back([&taken, t, utilities] {
            // Keeps reallocation out of the loop, so the calls of the threads overlap more
            // closely.
            taken[t].reserve(perThread);
            for (int i = 0; i < perThread; ++i)
                taken[t].push_back(utilities->getSequenceNumber());
        });
    }
    // Only after the joins may the lists be read. Destroying a thread that is still joinable would
    // also end the whole program.
    for (auto &thread : threads)
        thread.join();

    std::vector<quint32> all;
    for (const auto &list : taken)
        all.insert(all.end(), list.begin(), list.end());
    // The lists are joined thread by thread, so the numbers are out of order until they are
    // sorted.
    std::sort(all.begin(), all.end());
    // No duplicates and no gaps: exactly start .. start + N - 1.
    QCOMPARE(all.size(), size_t(threadCount * perThread));
    // Stops at the first mismatch. With start at 4, the numbers 4, 5, 5 fail at position 2, which
    // holds 5 where 6 is expected.
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] != start + i)
            QFAIL(qPrintable(QStringLiteral("position %1 holds %2, expected %3").arg(i).arg(all[i]).arg(start + i)));
    }
    // No increment lost: the next number follows the last one handed out.
    QCOMPARE(utilities->getSequenceNumber(), start + quint32(all.size()));
}

void tst_ZQUtilities::sequenceNumberWrapsToZero()
{
    ZQUtilities *utilities = ZQUtilities::getInstance();
    // Puts the counter close to its top, to reach the wrap without four billion calls. The stored
    // value is the next one handed out, and 0 follows 0xFFFFFFFF like any other number instead of
    // being skipped.
    utilities->m_sequenceNumber = 0xFFFFFFFEu;
    QCOMPARE(utilities->getSequenceNumber(), 0xFFFFFFFEu);
    QCOMPARE(utilities->getSequenceNumber(), 0xFFFFFFFFu);
    QCOMPARE(utilities->getSequenceNumber(), 0u);
    QCOMPARE(utilities->getSequenceNumber(), 1u);
}

void tst_ZQUtilities::freshInstanceAfterDelete()
{
    ZQUtilities::requestDelete(nullptr); // nothing happens
    ZQUtilities *old = ZQUtilities::getInstance();
    // Moves the old counter on, so that a 1 from the new instance proves a new count. After the
    // wrap test this call gives 2, and a counter that was kept would continue with 3.
    old->getSequenceNumber();
    // old must not be used after this call. It is not compared with fresh either, since a new
    // object may be given the same address.
    ZQUtilities::requestDelete(old);
    ZQUtilities *fresh = ZQUtilities::getInstance();
    QVERIFY(fresh);
    QCOMPARE(fresh->getSequenceNumber(), 1u);
}

void tst_ZQUtilities::serialToString_data()
{
    QTest::addColumn<qulonglong>("serial");
    // Hexadecimal in upper case with at least eight digits. Above 32 bits, a colon separates the
    // upper part from the last eight digits.
    QTest::addColumn<QString>("display");
    // Without padding up to 32 bits; above that it is the display form without its colon, leading
    // zeros included.
    QTest::addColumn<QString>("raw");
    // Bits 16 to 47 as eight hexadecimal digits, a dot, then the two lowest bytes in decimal with
    // at least two digits each. For 0x1A2B these are 26 and 43, hence 2643.
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("pzq");

    QTest::newRow("zero") << 0ull << "00000000"
                          << "0"
                          << "00000000.0000" << true;
    QTest::newRow("small") << 0x1A2Bull << "00001A2B"
                           << "1A2B"
                           << "00000000.2643" << true;
    QTest::newRow("pzq-max") << 0xFFFFFFFFull << "FFFFFFFF"
                             << "FFFFFFFF"
                             << "0000FFFF.255255" << true;
    // One more than fits in 32 bits: the colon appears, the upper part is padded to four digits
    // and the pzq flag turns false.
    QTest::newRow("pzq-max+1") << 0x100000000ull << "0001:00000000"
                               << "000100000000"
                               << "00010000.0000" << false;
    QTest::newRow("maker") << 0x5A51A0000001ull << "5A51:A0000001"
                           << "5A51A0000001"
                           << "5A51A000.0001" << false;
    QTest::newRow("maker-node") << 0x5A51A0001234ull << "5A51:A0001234"
                                << "5A51A0001234"
                                << "5A51A000.1852" << false;
    QTest::newRow("maker-node-ff") << 0x5A51A000FFFFull << "5A51:A000FFFF"
                                   << "5A51A000FFFF"
                                   << "5A51A000.255255" << false;
    // Bits 48 and up widen the first part and are dropped from the node form.
    QTest::newRow("64-bit") << 0x1234567890ABCDEFull << "12345678:90ABCDEF"
                            << "1234567890ABCDEF"
                            << "567890AB.205239" << false;
}

void tst_ZQUtilities::serialToString()
{
    QFETCH(qulonglong, serial);
    QFETCH(QString, display);
    QFETCH(QString, raw);
    QFETCH(QString, node);
    QFETCH(bool, pzq);

    QCOMPARE(ZQUtilities::serialNumberToString(serial), display);
    // The flag selects the form: false gives the display form, true the node form checked below.
    QCOMPARE(ZQUtilities::serialNumberToStringByDeviceType(serial, false), display);
    QCOMPARE(ZQUtilities::getRawSerialString(serial), raw);
    QCOMPARE(ZQUtilities::serialNumberToStringByDeviceType(serial, true), node);
    QCOMPARE(ZQUtilities::isPZQSerialNumber(serial), pzq);
}

void tst_ZQUtilities::serialToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qulonglong>("serial");

    QTest::newRow("colon-lower") << "5a51:a0000001" << 0x5A51A0000001ull;
    QTest::newRow("plain-upper") << "5A51A0000001" << 0x5A51A0000001ull;
    QTest::newRow("blanks-around") << "  5A51:A0000001\t\n" << 0x5A51A0000001ull;
    QTest::newRow("padded-pzq") << "00001A2B" << 0x1A2Bull;
    QTest::newRow("0x-prefix") << "0x1A2B" << 0x1A2Bull;
    QTest::newRow("colons-anywhere") << ":1:A:2B:" << 0x1A2Bull;
    QTest::newRow("16-digits") << "FFFFFFFFFFFFFFFF" << 0xFFFFFFFFFFFFFFFFull;
    // Seventeen digits, but the leading zero adds nothing and the value still fits in 64 bits. The
    // "17-significant" row is 2 to the power of 64, one too many, and fails.
    QTest::newRow("leading-zeros-17") << "0FFFFFFFFFFFFFFFF" << 0xFFFFFFFFFFFFFFFFull;
    // Failures read as 0.
    QTest::newRow("inner-space") << "5A51 A0000001" << 0ull;
    QTest::newRow("empty") << "" << 0ull;
    QTest::newRow("blanks-only") << "   " << 0ull;
    QTest::newRow("letter-beyond-f") << "5A51G0000001" << 0ull;
    QTest::newRow("17-significant") << "10000000000000000" << 0ull;
    // An unsigned conversion that accepted the sign could turn this into 0xFFFFFFFFFFFFFFFF.
    QTest::newRow("minus") << "-1" << 0ull;
    QTest::newRow("prefix-only") << "0x" << 0ull;
}

void tst_ZQUtilities::serialToInt()
{
    QFETCH(QString, text);
    QFETCH(qulonglong, serial);
    // A 0 alone does not tell a failure from a real serial of 0, which serialRoundTrip expects to
    // read back as 0 as well.
    QCOMPARE(ZQUtilities::serialNumberToInt(text), serial);
}

void tst_ZQUtilities::serialRoundTrip_data()
{
    QTest::addColumn<qulonglong>("serial");
    const qulonglong serials[] = {0ull,
                                  1ull,
                                  0x1A2Bull,
                                  0xFFFFFFFFull,
                                  0x100000000ull,
                                  0x5A51A0000001ull,
                                  0x0000FFFF00000000ull,
                                  0x1234567890ABCDEFull,
                                  ~0ull};
    // The rows are named after the value in hexadecimal. newRow copies the name, so the temporary
    // behind qPrintable may disappear afterwards.
    for (qulonglong serial : serials)
        QTest::newRow(qPrintable(QString::number(serial, 16))) << serial;
}

void tst_ZQUtilities::serialRoundTrip()
{
    QFETCH(qulonglong, serial);
    // Both the form with a colon and the raw form must lead back to the same number. The node form
    // is left out, as it drops the bits from 48 up.
    QCOMPARE(ZQUtilities::serialNumberToInt(ZQUtilities::serialNumberToString(serial)), serial);
    QCOMPARE(ZQUtilities::serialNumberToInt(ZQUtilities::getRawSerialString(serial)), serial);
}

void tst_ZQUtilities::sanitize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sanitized");
    // Outer blanks and colons go, and the case of the letters stays. An inner space is kept, as
    // the next row shows, and serialNumberToInt then fails on it.
    QTest::newRow("colon") << " 5a51:A0000001 "
                           << "5a51A0000001";
    QTest::newRow("inner-space-kept") << "5A 51"
                                      << "5A 51";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_ZQUtilities::sanitize()
{
    QFETCH(QString, text);
    QFETCH(QString, sanitized);
    QCOMPARE(ZQUtilities::sanitizeSerialNumber(text), sanitized);
}

void tst_ZQUtilities::reservedAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("reserved");

    QTest::newRow("this-network") << "0.1.2.3" << true;
    QTest::newRow("cgnat-low") << "100.64.0.1" << true;
    QTest::newRow("cgnat-high") << "100.127.255.255" << true;
    QTest::newRow("ietf") << "192.0.0.7" << true;
    QTest::newRow("test-net-1") << "192.0.2.200" << true;
    QTest::newRow("6to4-relay") << "192.88.99.1" << true;
    QTest::newRow("benchmark-high") << "198.19.255.255" << true;
    QTest::newRow("test-net-2") << "198.51.100.1" << true;
    QTest::newRow("test-net-3") << "203.0.113.9" << true;
    QTest::newRow("class-e") << "240.0.0.1" << true;
    QTest::newRow("broadcast") << "255.255.255.255" << true;
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("link-local") << "169.254.10.10" << true;
    QTest::newRow("multicast") << "224.0.0.1" << true;
    QTest::newRow("after-cgnat") << "100.128.0.1" << false;
    QTest::newRow("after-benchmark") << "198.20.0.1" << false;
    // Private ranges do not count as reserved.
    QTest::newRow("private-192") << "192.168.1.10" << false;
    QTest::newRow("private-10") << "10.0.0.5" << false;
    QTest::newRow("private-172") << "172.16.0.1" << false;
    // Text that is no address also gives false, so false does not mean that the address can be
    // used.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("malformed") << "300.1.1.1" << false;
    QTest::newRow("words") << "not an address" << false;
}

void tst_ZQUtilities::reservedAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, reserved);
    QCOMPARE(ZQUtilities::isReservedIPAddress(address), reserved);
}

void tst_ZQUtilities::validUnicast_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");

    QTest::newRow("private-192") << "192.168.1.10" << true;
    QTest::newRow("private-10") << "10.0.0.5" << true;
    QTest::newRow("public") << "8.8.4.4" << true;
    // Close to the upper end of the unicast range: multicast begins at 224.0.0.0.
    QTest::newRow("last-class-c") << "223.255.255.254" << true;
    QTest::newRow("any") << "0.0.0.0" << false;
    QTest::newRow("this-network") << "0.1.2.3" << false;
    QTest::newRow("broadcast") << "255.255.255.255" << false;
    QTest::newRow("multicast") << "224.0.0.1" << false;
    QTest::newRow("multicast-high") << "239.192.38.7" << false;
    QTest::newRow("class-e") << "240.0.0.1" << false;
    QTest::newRow("loopback") << "127.0.0.1" << false;
    QTest::newRow("octet-256") << "192.168.1.256" << false;
    QTest::newRow("three-octets") << "192.168.1" << false;
    QTest::newRow("five-octets") << "192.168.1.1.1" << false;
    QTest::newRow("empty-octet") << "192.168..1" << false;
    QTest::newRow("trailing-dot") << "192.168.1.1." << false;
    // Refused here, though IP_ADDRESS_REGEX accepts leading zeros. Some address parsers read 010
    // as octal 8, others as 10.
    QTest::newRow("leading-zero") << "192.168.010.1" << false;
    QTest::newRow("blank") << " 192.168.1.1" << false;
    QTest::newRow("sign") << "+192.168.1.1" << false;
    QTest::newRow("hex") << "0xC0.168.1.1" << false;
    QTest::newRow("ipv6") << "::1" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_ZQUtilities::validUnicast()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(ZQUtilities::isValidUnicastIPv4(address), valid);
}

void tst_ZQUtilities::ipAddressRegex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");

    // The pattern judges only the form and the range of the octets, so addresses that validUnicast
    // refuses can match.
    QTest::newRow("zeros") << "0.0.0.0" << true;
    QTest::newRow("broadcast") << "255.255.255.255" << true;
    QTest::newRow("private") << "192.168.1.10" << true;
    // Zeros may pad an octet to three digits; the row with 0004 shows that a fourth is too many.
    QTest::newRow("leading-zeros") << "010.001.000.009" << true;
    QTest::newRow("octet-256") << "256.1.1.1" << false;
    QTest::newRow("three-octets") << "1.2.3" << false;
    QTest::newRow("five-octets") << "1.2.3.4.5" << false;
    QTest::newRow("empty-octet") << "1..3.4" << false;
    QTest::newRow("four-digit-octet") << "1.2.3.0004" << false;
    QTest::newRow("space-before") << " 1.2.3.4" << false;
    QTest::newRow("space-after") << "1.2.3.4 " << false;
    QTest::newRow("trailing-dot") << "1.2.3.4." << false;
    // An unescaped dot in a pattern stands for any character and would let each x pass.
    QTest::newRow("unescaped-dot-would-match") << "1x2x3x4" << false;
}

void tst_ZQUtilities::ipAddressRegex()
{
    QFETCH(QString, text);
    QFETCH(bool, matches);
    // An invalid pattern matches nothing, and the rows that expect no match would then pass for
    // the wrong reason.
    QVERIFY(IP_ADDRESS_REGEX.isValid());
    // match also finds hits in the middle of a text, so the rows with outer spaces or five octets
    // pass only if the pattern is tied to both ends.
    QCOMPARE(IP_ADDRESS_REGEX.match(text).hasMatch(), matches);
}

void tst_ZQUtilities::nameRegex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");

    QTest::newRow("one") << "A" << true;
    // 32 characters is the longest name accepted; 33 fails below.
    QTest::newRow("thirty-two") << QString(32, QLatin1Char('x')) << true;
    QTest::newRow("with-blanks") << "Lobby east 3" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("thirty-three") << QString(33, QLatin1Char('x')) << false;
    // Five characters would be short enough, so it is the line break that rules this text out.
    QTest::newRow("line-break-inside") << "ab\ncd" << false;
    QTest::newRow("line-break-only") << "\n" << false;
}

void tst_ZQUtilities::nameRegex()
{
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QCOMPARE(NAME_REGEX.match(text).hasMatch(), matches);
}

void tst_ZQUtilities::randomNumberWithinOneDay()
{
    // 24 * 60 * 60 * 1000 is 86400000, the milliseconds of one day, and the limit itself is
    // excluded. A single draw checks the range, not how the numbers are spread.
    QVERIFY(ZQUtilities::getInstance()->getRandomNumber() < 86400000u);
}

// Runs the slots in the order of their declaration, without a GUI. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_ZQUtilities)
#include "tst_zqutilities.moc"
