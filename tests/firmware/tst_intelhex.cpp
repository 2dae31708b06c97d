#include "FirmwareTestHelpers.h"
#include "GrowOnRead.h"

#include "firmware/FirmwareImageFile.h"
#include "firmware/IntelHex.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using FirmwareTest::hexRecord;
using FirmwareTest::writeFile;

class TestIntelHex : public QObject
{
    Q_OBJECT

private slots:
    void crc_data();
    void crc();
    void read_data();
    void read();
    void pastFirmwareSize_data();
    void pastFirmwareSize();
    void imageBounds_data();
    void imageBounds();
    void growingFileReadToTheBound();
    void stopRequested();
    void crossCheck_data();
    void crossCheck();
    void locations();
    void locationQueriesOutsideImage();
    void versionNumbersOutsideImageRefused_data();
    void versionNumbersOutsideImageRefused();
    void pages();
    void zeroPageSize();
    void missingFile();
};

void TestIntelHex::crc_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("end");
    QTest::addColumn<quint16>("expected");

    // Expected values from Python's binascii.crc_hqx(data, 0).
    QTest::newRow("check string") << QByteArray("123456789") << 0u << 9u << quint16(0x31C3);
    QTest::newRow("one byte is table entry 1") << QByteArray("\x01", 1) << 0u << 1u << quint16(0x1021);
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    QTest::newRow("bytes 0 to 255") << all << 0u << 256u << quint16(0x7E55);
    QTest::newRow("range inside") << QByteArray("xx123456789yy") << 2u << 11u << quint16(0x31C3);
    QTest::newRow("range past end is clamped") << QByteArray("xx123456789") << 2u << 500u << quint16(0x31C3);
    QTest::newRow("empty range") << QByteArray("123456789") << 4u << 4u << quint16(0);
    QTest::newRow("reversed range") << QByteArray("123456789") << 5u << 1u << quint16(0);
    QTest::newRow("range beyond image") << QByteArray("123456789") << 20u << 30u << quint16(0);
    QTest::newRow("empty data") << QByteArray() << 0u << 0u << quint16(0);
}

void TestIntelHex::crc()
{
    QFETCH(QByteArray, data);
    QFETCH(quint32, first);
    QFETCH(quint32, end);
    QFETCH(quint16, expected);
    QCOMPARE(AbstractUUandHexParser::crc16Xmodem(data, first, end), expected);

    // The reader's own CRC runs over its image.
    QTemporaryDir dir;
    QByteArray file;
    for (qsizetype offset = 0; offset < data.size(); offset += 16)
        file += hexRecord(0, static_cast<quint16>(offset), data.mid(offset, 16)) + '\n';
    file += ":00000001FF\n";
    IntelHex reader(writeFile(dir, "crc.hex", file), 1, 1024, 16);
    QCOMPARE(reader.getCRC(first, end), expected);
    if (first == 0 && end == data.size())
        QCOMPARE(reader.getCRC(), expected);
}

void TestIntelHex::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<uint>("wordCount");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("boot");

    // Record lines, checksums worked out by hand / by an independent tool:
    //   :04 0000 00 11223344 52   data at 0x0000
    //   :02 0008 00 5566 3B       data at 0x0008 (gap of 4 bytes before it)
    //   :00 0000 01 FF            end of file
    const QByteArray a = ":040000001122334452\n";
    const QByteArray b = ":0200080055663B\n";
    const QByteArray eof = ":00000001FF\n";
    const QByteArray ff4 = QByteArray::fromHex("FFFFFFFF");

    QTest::newRow("gap: image without gap, boot 0xFF in gap")
        << (a + b + eof) << 16u << true << QByteArray::fromHex("112233445566")
        << QByteArray::fromHex("11223344FFFFFFFF5566FFFFFFFFFFFF");
    QTest::newRow("records out of address order keep file order")
        << (b + a + eof) << 16u << true << QByteArray::fromHex("556611223344")
        << QByteArray::fromHex("11223344FFFFFFFF5566FFFFFFFFFFFF");
    QTest::newRow("data after end-of-file still read")
        << (a + eof + b) << 16u << true << QByteArray::fromHex("112233445566")
        << QByteArray::fromHex("11223344FFFFFFFF5566FFFFFFFFFFFF");
    QTest::newRow("CRLF line ends") << QByteArray(":040000001122334452\r\n:00000001FF\r\n") << 8u << true
                                    << QByteArray::fromHex("11223344") << QByteArray::fromHex("11223344FFFFFFFF");
    QTest::newRow("lower-case hex") << QByteArray(":04000000aabbccddee\n:00000001ff\n") << 4u << true
                                    << QByteArray::fromHex("AABBCCDD") << QByteArray::fromHex("AABBCCDD");
    // :02 0000 04 0001 F9 upper address 1: target 0x10000 is outside a 16-byte buffer.
    QTest::newRow("extended linear above buffer: image only")
        << QByteArray(":020000040001F9\n:02000000DEAD73\n") + eof << 16u << true << QByteArray::fromHex("DEAD")
        << QByteArray(16, '\xFF');
    // :04 0000 05 00000100 F6 start linear address
    QTest::newRow("start linear address accepted")
        << QByteArray(":0400000500000100F6\n") + a + eof << 16u << true << QByteArray::fromHex("11223344")
        << QByteArray::fromHex("11223344") + ff4 + ff4 + ff4;
    // Its 4 bytes count towards the record total: with a size of 4 the data
    // record after it no longer reaches the bootloader data.
    QTest::newRow("start linear address counts towards the record total")
        << QByteArray(":0400000500000100F6\n") + a + eof << 4u << true << QByteArray::fromHex("11223344") << ff4;

    QTest::newRow("error: extended segment address (type 2)") << a + ":020000021000EC\n"
            + b << 16u << false << QByteArray() << QByteArray::fromHex("11223344") + ff4 + ff4 + ff4;
    QTest::newRow("error: start segment address (type 3)")
        << QByteArray(":0400000300000000F9\n") + a << 16u << false << QByteArray() << QByteArray(16, '\xFF');
    QTest::newRow("error: extended linear too short") << a + ":0100000400FB\n" + b << 16u << false << QByteArray()
                                                      << QByteArray::fromHex("11223344") + ff4 + ff4 + ff4;
    QTest::newRow("error: checksum mismatch")
        << a + ":0200080055663C\n"
        << 16u << false << QByteArray() << QByteArray::fromHex("11223344") + ff4 + ff4 + ff4;
    QTest::newRow("error: missing start code")
        << QByteArray("040000001122334452\n") << 16u << false << QByteArray() << QByteArray(16, '\xFF');
    QTest::newRow("error: empty line inside")
        << a + "\n" + b << 16u << false << QByteArray() << QByteArray::fromHex("11223344") + ff4 + ff4 + ff4;
    QTest::newRow("error: truncated record reads missing bytes as 0")
        << QByteArray(":0400000011\n") << 16u << false << QByteArray() << QByteArray(16, '\xFF');
    QTest::newRow("error: no data records") << eof << 16u << false << QByteArray() << QByteArray(16, '\xFF');
    QTest::newRow("error: empty file") << QByteArray() << 16u << false << QByteArray() << QByteArray(16, '\xFF');
}

void TestIntelHex::read()
{
    QFETCH(QByteArray, file);
    QFETCH(uint, wordCount);
    QFETCH(bool, valid);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, boot);

    QTemporaryDir dir;
    IntelHex reader(writeFile(dir, "image.hex", file), 1, wordCount, 4);
    QCOMPARE(reader.isValid(), valid);
    QCOMPARE(reader.getFileType(), QStringLiteral("hex"));
    FW_COMPARE_BYTES(reader.getFirmwareImage(), image);
    FW_COMPARE_BYTES(reader.getBootLoaderLoaderData(), boot);
    QCOMPARE(reader.getFirmwareFileSize(), qint64(wordCount));
}

void TestIntelHex::pastFirmwareSize_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<qint64>("bytesPast");

    // Firmware size 6. Record 1 (4 bytes) starts at image offset 0; record 2
    // starts at offset 4 and runs past 6, though its address 0x0E lies
    // outside the buffer: appended whole. After record 2 the record total (8)
    // reaches the size: no more boot data.
    const QByteArray straddling = ":040000001122334452\n"
                                  ":04000E00A1A2A3A464\n";
    const QByteArray eof = ":00000001FF\n";
    QTest::newRow("record running past the end is appended whole")
        << straddling + eof << true << QByteArray::fromHex("11223344A1A2A3A4") << qint64(0);
    // Records 3 and 4 start at offsets 8 and 10, past the image: it does not
    // fit the device and is refused, their 4 bytes counted.
    QTest::newRow("records starting past the end refuse the image")
        << straddling + ":02001200B1B289\n:02000400C1C277\n" + eof << false << QByteArray() << qint64(4);
}

void TestIntelHex::pastFirmwareSize()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, valid);
    QFETCH(QByteArray, image);
    QFETCH(qint64, bytesPast);

    QTemporaryDir dir;
    IntelHex reader(writeFile(dir, "past.hex", file), 2, 3, 2);
    QCOMPARE(reader.isValid(), valid);
    QCOMPARE(reader.bytesPastImage(), bytesPast);
    FW_COMPARE_BYTES(reader.getFirmwareImage(), image);
    FW_COMPARE_BYTES(reader.getBootLoaderLoaderData(), QByteArray::fromHex("11223344FFFF"));
    QCOMPARE(reader.getPageCount(), 3u);
}

// Records that start past the device's image are counted and said once per
// file, and refuse it; a record running past its end, or data only addressed
// past the bootloader buffer, does not.
void TestIntelHex::imageBounds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<uint>("wordCount"); // word size 1
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("bytesPast");
    QTest::addColumn<QStringList>("warnings"); // each said once, nothing else

    const QByteArray eof = hexRecord(1, 0, {}) + "\n";
    QByteArray full;
    for (int i = 0; i < 4; ++i)
        full += hexRecord(0, quint16(i * 255), QByteArray(255, char(i))) + "\n";
    QTest::newRow("fills the image exactly") << full + eof << 1020u << true << qint64(0) << QStringList();
    // The last record starts inside the image: taken whole.
    QTest::newRow("last record runs one byte past")
        << full + eof << 1019u << true << qint64(0)
        << QStringList{"IntelHex: Trying to write past end of intelHexBootLoaderBuffer: 1 bytes of data records lie "
                       "past its 1019 bytes"};
    QTest::newRow("a record starts at the end")
        << full + hexRecord(0, 1020, QByteArray(1, 'z')) + "\n" + eof << 1020u << false << qint64(1)
        << QStringList{"IntelHex: Index of record is beyond the end of the image size: 1 bytes of data records lie "
                       "past the device's image of 1020 bytes; the image does not fit the device"};
    // 16 MB of 255-byte records read with a small device's sizes: the fifth
    // starts at 1020, inside the image, and is taken whole; the rest start
    // past it.
    QByteArray large;
    for (int i = 0; i < 30000; ++i)
        large += hexRecord(0, quint16(i * 255), QByteArray(255, char(i))) + "\n";
    QTest::newRow("30 000 records past a 1 kB image")
        << large + eof << 1024u << false << qint64(30000 * 255 - 5 * 255)
        << QStringList{"IntelHex: Trying to write past end of intelHexBootLoaderBuffer: 251 bytes of data records "
                       "lie past its 1024 bytes",
                       QStringLiteral("IntelHex: Index of record is beyond the end of the image size: %1 bytes of data "
                                      "records lie past the device's image of 1024 bytes; the image does not fit the "
                                      "device")
                           .arg(30000 * 255 - 5 * 255)};
    // :02 0000 04 0001 F9 upper address 1: the data lands past a 16-byte buffer, the image is 4 bytes.
    QTest::newRow("addressed past the buffer only")
        << QByteArray(":020000040001F9\n") + hexRecord(0, 0, QByteArray(4, 'x')) + "\n" + eof << 16u << true
        << qint64(0)
        << QStringList{"IntelHex: Trying to write past end of intelHexBootLoaderBuffer: 4 bytes of data records lie "
                       "past its 16 bytes"};
}

void TestIntelHex::imageBounds()
{
    QFETCH(QByteArray, file);
    QFETCH(uint, wordCount);
    QFETCH(bool, valid);
    QFETCH(qint64, bytesPast);
    QFETCH(QStringList, warnings);

    QTemporaryDir dir;
    const QString path = writeFile(dir, "bounds.hex", file);
    for (const QString &warning : warnings)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    IntelHex reader(path, 1, wordCount, 16);
    QCOMPARE(reader.isValid(), valid);
    QCOMPARE(reader.bytesPastImage(), bytesPast);
    QCOMPARE(reader.getFirmwareImage().isEmpty(), !valid);
}

// A file that a writer keeps appending to is read up to the bound and no
// further, and refused.
void TestIntelHex::growingFileReadToTheBound()
{
    const QByteArray record = hexRecord(0, 0, QByteArray(255, '\x5A')) + "\n";
    QByteArray start;
    while (start.size() + record.size() < FirmwareImageFile::MAX_BYTES - 1024 * 1024)
        start += record;
    QTemporaryDir dir;
    const QString path = writeFile(dir, "growing.hex", start);
    // It grows by 8 MB, 64 kB at each read of it.
    GrowOnRead::arm(path, record.repeated(64 * 1024 / record.size()), 8 * 1024 * 1024);
    QTest::ignoreMessage(QtWarningMsg, "IntelHex: Invalid File: it is larger than 16 MB");
    IntelHex reader(path, 1, 0x1000000, 16);
    const qint64 handed = GrowOnRead::handed();
    GrowOnRead::disarm();
    QVERIFY(!reader.isValid());
    QVERIFY2(handed <= FirmwareImageFile::MAX_BYTES + 1, qPrintable(QString::number(handed)));
}

namespace {

int g_stopChecks = 0;

// Answers true from its third call on.
bool stopAfterTwoChecks()
{
    return ++g_stopChecks > 2;
}

} // namespace

// A stop asked for during the read ends it at once: the reader fails.
void TestIntelHex::stopRequested()
{
    QByteArray file;
    for (int i = 0; i < 2000; ++i)
        file += hexRecord(0, quint16(i * 16), QByteArray(16, char(i))) + "\n";
    QTemporaryDir dir;
    const QString path = writeFile(dir, "stopped.hex", file);
    g_stopChecks = 0;
    FirmwareImageFile::setStopCheck(&stopAfterTwoChecks);
    QTest::ignoreMessage(QtWarningMsg, "IntelHex: reading stopped at line 512: the update was interrupted");
    IntelHex stopped(path, 1, 0x10000, 16);
    FirmwareImageFile::setStopCheck(nullptr);
    QVERIFY(!stopped.isValid());
    QCOMPARE(g_stopChecks, 3);
    IntelHex whole(path, 1, 0x10000, 16);
    QVERIFY(whole.isValid());
    QCOMPARE(whole.getFirmwareImage().size(), 2000 * 16);
}

void TestIntelHex::crossCheck_data()
{
    QTest::addColumn<QString>("name");
    const QStringList names = {"gaps", "extlinear", "startlinear", "startsegment", "segment", "over128k", "lowercase"};
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

// Images built by the independent Python `intelhex` library; the expected
// image, bootloader data and CRCs (binascii.crc_hqx) come from the script.
void TestIntelHex::crossCheck()
{
    QFETCH(QString, name);

    static QTemporaryDir dir;
    static bool generated = false;
    static QString failure;
    if (!generated && failure.isEmpty()) {
        const QString script = qEnvironmentVariable("VEXA_SOURCE_DIR") + "/tests/firmware/make_hex_images.py";
        QString python;
        for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            if (QProcess::execute(candidate, {"-c", "import intelhex"}) == 0) {
                python = candidate;
                break;
            }
        }
        if (python.isEmpty()) {
            failure = "no python3 with the intelhex module (Debian package python3-intelhex)";
        } else {
            QProcess process;
            process.start(python, {script, dir.path()});
            if (!process.waitForFinished(60000) || process.exitCode() != 0)
                failure = "make_hex_images.py failed: " + QString::fromLocal8Bit(process.readAllStandardError());
            else
                generated = true;
        }
    }
    if (!generated) {
        // CI installs the package; only a developer machine may lack it.
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL(qPrintable(failure));
        QSKIP(qPrintable(failure));
    }

    auto read = [&](const QString &file) {
        QFile f(dir.filePath(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QJsonObject cases = QJsonDocument::fromJson(read("cases.json")).object();
    const QJsonObject expected = cases.value(name).toObject();
    QVERIFY2(!expected.isEmpty(), qPrintable(name));
    const auto fileSize = static_cast<unsigned int>(expected.value("fileSize").toInt());

    // Word size 2: the size in bytes is word size x word count.
    IntelHex reader(dir.filePath(name + ".hex"), 2, fileSize / 2, 16);
    QCOMPARE(reader.isValid(), expected.value("valid").toBool());
    FW_COMPARE_BYTES(reader.getFirmwareImage(), read(name + ".image"));
    QCOMPARE(reader.getCRC(), quint16(expected.value("imageCrc").toInt()));
    if (reader.isValid()) {
        FW_COMPARE_BYTES(reader.getBootLoaderLoaderData(), read(name + ".boot"));
        QCOMPARE(reader.getBootLoaderCRC(), quint16(expected.value("bootCrc").toInt()));
    }
}

void TestIntelHex::locations()
{
    // 300 bytes at 0x0000; bytes i hold i & 0xFF, except marked values.
    QByteArray image(300, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i);
    image[300 - 248] = '\x34'; // SFT number, little-endian 0x1234
    image[300 - 247] = '\x12';
    image[300 - 252] = '\x78'; // build number, little-endian 0x5678
    image[300 - 251] = '\x56';
    image[20] = '\xCD'; // word 10 of 2-byte words: 0xABCD
    image[21] = '\xAB';
    image[24] = '\x01'; // word 12: 0x0201
    image[25] = '\x02';
    QByteArray file;
    for (int offset = 0; offset < image.size(); offset += 16)
        file += hexRecord(0, static_cast<quint16>(offset), image.mid(offset, 16)) + '\n';
    file += ":00000001FF\n";
    QTemporaryDir dir;
    const QString path = writeFile(dir, "loc.hex", file);

    IntelHex fromEnd(path, 2, 512, 16);
    QVERIFY(fromEnd.isValid());
    QCOMPARE(fromEnd.getSFTNumber(), quint16(0x1234));
    QCOMPARE(fromEnd.getBuildNumber(), quint16(0x5678));

    IntelHex located(path, 2, 512, 16, 10, 12);
    QCOMPARE(located.getSFTNumber(), quint16(0xABCD));
    QCOMPARE(located.getBuildNumber(), quint16(0x0201));

    // Word addresses scale by the word size; 32-bit values little-endian from the boot data.
    QCOMPARE(located.getByteAtAddress(10), quint8(0xCD));
    QCOMPARE(located.getUint32AtAddress(10), quint32(0x1716ABCD));
    QCOMPARE(located.getByteAtAddress(149), quint8(298 & 0xFF));
    QCOMPARE(located.getByteAtAddress(150), quint8(0)); // offset 300: past the image
    QCOMPARE(located.getUint32AtAddress(510), quint32(0xFFFFFFFF)); // bytes 1020..1023: gap filler
    QCOMPARE(located.getUint32AtAddress(511), quint32(0)); // would run past the 1024-byte buffer
}

void TestIntelHex::locationQueriesOutsideImage()
{
    // A reader whose caller does not read the version numbers (TFTP) takes a
    // short image; asking it for them gives 0 and says so.
    QTemporaryDir dir;
    IntelHex shortImage(writeFile(dir, "short.hex", ":040000001122334452\n:00000001FF\n"), 1, 64, 16);
    QVERIFY(shortImage.isValid());
    QVERIFY(!shortImage.holdsVersionNumbers());
    QTest::ignoreMessage(QtWarningMsg, "IntelHex: image of 4 bytes holds no SFT number");
    QCOMPARE(shortImage.getSFTNumber(), quint16(0));
    QTest::ignoreMessage(QtWarningMsg, "IntelHex: image of 4 bytes holds no build number");
    QCOMPARE(shortImage.getBuildNumber(), quint16(0));
    QCOMPARE(shortImage.getUint32AtAddress(0xFFFFFFFF), quint32(0));
}

void TestIntelHex::versionNumbersOutsideImageRefused_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("sftWord");   // -1: counted from the end
    QTest::addColumn<int>("buildWord");
    QTest::addColumn<bool>("valid");

    QTest::newRow("from the end, 251 bytes") << 251 << -1 << -1 << false;
    QTest::newRow("from the end, 252 bytes") << 252 << -1 << -1 << true;
    QTest::newRow("given, both inside") << 8 << 1 << 3 << true;
    QTest::newRow("given, SFT one byte short") << 8 << 1 << 4 << false;  // bytes 8 and 9 of 2-byte words
    QTest::newRow("given, SFT half inside") << 7 << 3 << 0 << false;
    QTest::newRow("given, far past the end") << 8 << 0 << 100 << false;
}

void TestIntelHex::versionNumbersOutsideImageRefused()
{
    QFETCH(int, imageSize);
    QFETCH(int, sftWord);
    QFETCH(int, buildWord);
    QFETCH(bool, valid);
    QByteArray image(imageSize, '\x5A');
    QByteArray file;
    for (int offset = 0; offset < image.size(); offset += 16)
        file += hexRecord(0, static_cast<quint16>(offset), image.mid(offset, 16)) + '\n';
    file += ":00000001FF\n";
    QTemporaryDir dir;
    const QString path = writeFile(dir, "version.hex", file);

    if (!valid)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^IntelHex: image of %1 bytes ")
                                                                  .arg(imageSize)));
    if (sftWord < 0) {
        IntelHex reader(path, 2, 512, 16, IntelHex::VersionNumbers::Required);
        QCOMPARE(reader.isValid(), valid);
        QCOMPARE(reader.holdsVersionNumbers(), valid);
        if (valid)
            QCOMPARE(reader.getBuildNumber(), quint16(0x5A5A));
    } else {
        IntelHex reader(path, 2, 512, 16, unsigned(sftWord), unsigned(buildWord));
        QCOMPARE(reader.isValid(), valid);
        QCOMPARE(reader.holdsVersionNumbers(), valid);
        if (valid)
            QCOMPARE(reader.getSFTNumber(), quint16(0x5A5A));
    }
}

void TestIntelHex::pages()
{
    // 40 bytes of data, firmware size 64 with page size 16: 4 pages from the size.
    QByteArray data(40, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(0xA0 + i);
    QByteArray file;
    for (int offset = 0; offset < data.size(); offset += 16)
        file += hexRecord(0, static_cast<quint16>(offset), data.mid(offset, 16)) + '\n';
    QTemporaryDir dir;
    IntelHex reader(writeFile(dir, "pages.hex", file), 4, 16, 16);
    QCOMPARE(reader.getPageCount(), 4u);
    QCOMPARE(reader.getPageSize(), 16u);
    FW_COMPARE_BYTES(reader.getUnformattedFilePage(0), data.left(16));
    FW_COMPARE_BYTES(reader.getUnformattedFilePage(2), data.mid(32)); // shorter: image ends
    FW_COMPARE_BYTES(reader.getUnformattedFilePage(3), QByteArray()); // past the image
    FW_COMPARE_BYTES(reader.getUnformattedFilePage(4), QByteArray()); // past the page count

    // A new page size keeps the page count computed at construction.
    reader.setPageSize(8);
    QCOMPARE(reader.getPageCount(), 4u);
    FW_COMPARE_BYTES(reader.getUnformattedFilePage(1), data.mid(8, 8));
}

void TestIntelHex::zeroPageSize()
{
    QTemporaryDir dir;
    IntelHex reader(writeFile(dir, "zero.hex", ":040000001122334452\n"), 1, 16, 0);
    QVERIFY(reader.isValid());
    QCOMPARE(reader.getPageCount(), 0u);
    FW_COMPARE_BYTES(reader.getUnformattedFilePage(0), QByteArray());

    // No serial numbers: every size 0, so nothing fits and the reader is not valid.
    IntelHex empty(writeFile(dir, "zero2.hex", ":040000001122334452\n"), 0, 0, 0);
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.getPageCount(), 0u);
}

void TestIntelHex::missingFile()
{
    IntelHex noName(QString(), 1, 16, 4);
    QVERIFY(!noName.isValid());
    QCOMPARE(noName.getFileType(), QStringLiteral("hex"));
    IntelHex noFile(QStringLiteral("/nonexistent/firmware.hex"), 1, 16, 4);
    QVERIFY(!noFile.isValid());
    IntelHex unread;
    QVERIFY(!unread.isValid());
    QCOMPARE(unread.getFileType(), QString());
    QCOMPARE(unread.getCRC(), quint16(0));
    QCOMPARE(unread.getBootLoaderCRC(), quint16(0));
}

QTEST_GUILESS_MAIN(TestIntelHex)
#include "tst_intelhex.moc"
