#include "FirmwareTestHelpers.h"
#include "PipeSwapOnOpen.h"

#include "firmware/BinFile.h"
#include "firmware/FirmwareImageFile.h"
#include "firmware/IntelHex.h"
#include "firmware/UUFile.h"

#include <QtEndian>
#include <QtTest>

using FirmwareTest::writeFile;

namespace {

void putBE32(QByteArray &data, int offset, quint32 value)
{
    qToBigEndian(value, data.data() + offset);
}

// A 307-byte UU file: filler bytes (i * 7 + 3) with the header fields set.
QByteArray goodUU()
{
    QByteArray data(307, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 3);
    data[64] = 0x06; // tag: SFT
    putBE32(data, 65, 4); //   length (logged only)
    data[69] = 0x01;
    data[70] = 0x02; //   SFT variant 0x0102
    data[71] = 0x03;
    data[72] = 0x04; //   SFT number 0x0304
    data[163] = 0x20; // tag: PU image length
    putBE32(data, 164, 4); //   4 value bytes
    putBE32(data, 168, 0x00012345);
    data[193] = 0x24; // tag: software version
    putBE32(data, 194, 4);
    putBE32(data, 198, 0x0A0B0C0D);
    data[202] = 0x2F; // tag: firmware image size
    putBE32(data, 203, 0x100);
    return data;
}

// Whether the reader for the file's suffix takes it.
bool readsValid(const QString &path)
{
    if (path.endsWith(QLatin1String(".uu")))
        return UUFile(path).isValid();
    if (path.endsWith(QLatin1String(".bin")))
        return BinFile(path).isValid();
    return IntelHex(path, 1, 16, 4).isValid();
}

} // namespace

class TestUUBinFile : public QObject
{
    Q_OBJECT

private slots:
    void uuHeader_data();
    void uuHeader();
    void uuWholeFile();
    void uuMissingFile();
    void largerThanAnyImage_data();
    void largerThanAnyImage();
    void imageSwappedForPipe_data();
    void imageSwappedForPipe();
    void pages_data();
    void pages();
    void binFile();
    void copyFromBytearray_data();
    void copyFromBytearray();
};

void TestUUBinFile::uuHeader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint16>("sftNumber");
    QTest::addColumn<quint16>("sftVariant");
    QTest::addColumn<quint32>("puImageLength");
    QTest::addColumn<quint32>("swVersion");
    QTest::addColumn<quint32>("imageSize");

    const QByteArray good = goodUU();
    QTest::newRow("all fields") << good << true << quint16(0x0304) << quint16(0x0102) << quint32(0x12345)
                                << quint32(0x0A0B0C0D) << quint32(0x100);

    QByteArray twoBytes = good; // software version of 2 bytes 0x01 0x02
    putBE32(twoBytes, 194, 2);
    twoBytes[198] = 0x01;
    twoBytes[199] = 0x02;
    QTest::newRow("2-byte value") << twoBytes << true << quint16(0x0304) << quint16(0x0102) << quint32(0x12345)
                                  << quint32(0x0102) << quint32(0x100);

    QByteArray zeroLength = good;
    putBE32(zeroLength, 164, 0);
    QTest::newRow("0-byte value reads as 0") << zeroLength << true << quint16(0x0304) << quint16(0x0102) << quint32(0)
                                             << quint32(0x0A0B0C0D) << quint32(0x100);

    QByteArray exact = good.left(UUFile::kHeaderLength);
    QTest::newRow("header only") << exact << true << quint16(0x0304) << quint16(0x0102) << quint32(0x12345)
                                 << quint32(0x0A0B0C0D) << quint32(0x100);

    // Failures keep the fields read before the failing one.
    QByteArray badSftTag = good;
    badSftTag[64] = 0x07;
    QTest::newRow("error: SFT tag") << badSftTag << false << quint16(0) << quint16(0) << quint32(0) << quint32(0)
                                    << quint32(0);
    QByteArray badPuTag = good;
    badPuTag[163] = 0x21;
    QTest::newRow("error: PU tag, SFT already read")
        << badPuTag << false << quint16(0x0304) << quint16(0x0102) << quint32(0) << quint32(0) << quint32(0);
    QByteArray badVersionTag = good;
    badVersionTag[193] = 0x00;
    QTest::newRow("error: version tag") << badVersionTag << false << quint16(0x0304) << quint16(0x0102)
                                        << quint32(0x12345) << quint32(0) << quint32(0);
    QByteArray badSizeTag = good;
    badSizeTag[202] = 0x2E;
    QTest::newRow("error: size tag") << badSizeTag << false << quint16(0x0304) << quint16(0x0102) << quint32(0x12345)
                                     << quint32(0x0A0B0C0D) << quint32(0);
    QByteArray longPu = good;
    putBE32(longPu, 164, 5);
    QTest::newRow("error: value length 5")
        << longPu << false << quint16(0x0304) << quint16(0x0102) << quint32(0) << quint32(0) << quint32(0);
    QByteArray hugeVersion = good;
    putBE32(hugeVersion, 194, 0x80000000);
    QTest::newRow("error: value length 0x80000000")
        << hugeVersion << false << quint16(0x0304) << quint16(0x0102) << quint32(0x12345) << quint32(0) << quint32(0);
    QTest::newRow("error: shorter than header") << good.left(UUFile::kHeaderLength - 1) << false << quint16(0)
                                                << quint16(0) << quint32(0) << quint32(0) << quint32(0);
    QTest::newRow("error: 10 bytes") << good.left(10) << false << quint16(0) << quint16(0) << quint32(0) << quint32(0)
                                     << quint32(0);
    QTest::newRow("error: empty file") << QByteArray() << false << quint16(0) << quint16(0) << quint32(0) << quint32(0)
                                       << quint32(0);
}

void TestUUBinFile::uuHeader()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, valid);

    QTemporaryDir dir;
    UUFile reader(writeFile(dir, "image.uu", file));
    QCOMPARE(reader.isValid(), valid);
    QTEST(reader.getSFTNumber(), "sftNumber");
    QTEST(reader.getSftVariant(), "sftVariant");
    QTEST(reader.getPuImageLenght(), "puImageLength");
    QTEST(reader.getSwVersion(), "swVersion");
    QTEST(reader.getFirmwareImageSize(), "imageSize");
    QCOMPARE(reader.getBuildNumber(), quint16(reader.getSwVersion() & 0xFFFF));
    QCOMPARE(reader.getFileType(), valid ? QStringLiteral("uu") : QString());
    if (!valid)
        QCOMPARE(reader.getPageCount(), 0u);
    // The image is always the whole file, header included.
    FW_COMPARE_BYTES(reader.getFirmwareImage(), file);
    QCOMPARE(reader.getFirmwareFileSize(), qint64(file.size()));
}

void TestUUBinFile::uuWholeFile()
{
    const QByteArray file = goodUU();
    QTemporaryDir dir;
    UUFile reader(writeFile(dir, "image.uu", file));
    QVERIFY(reader.isValid());
    QCOMPARE(reader.getBuildNumber(), quint16(0x0C0D));
    // The image-size field (0x100) does not cut the image: 307 bytes, 5 pages of 64.
    QCOMPARE(reader.getFirmwareImage().size(), qsizetype(307));
    QCOMPARE(reader.getPageSize(), 64u);
    QCOMPARE(reader.getPageCount(), 5u);
    FW_COMPARE_BYTES(reader.getUnformattedFilePage(4), file.mid(256));
    // CRC-16/XMODEM literals from binascii.crc_hqx.
    QCOMPARE(reader.getCRC(), quint16(0x75B6));
    QCOMPARE(reader.getCRC(64, 128), quint16(0x0944));
    QCOMPARE(reader.getCRC(128, 64), quint16(0));
}

void TestUUBinFile::uuMissingFile()
{
    UUFile noName{QString()};
    QVERIFY(!noName.isValid());
    UUFile noFile(QStringLiteral("/nonexistent/image.uu"));
    QVERIFY(!noFile.isValid());
    QCOMPARE(noFile.getPageCount(), 0u);
    UUFile unread;
    QVERIFY(!unread.isValid());
    QCOMPARE(unread.getCRC(), quint16(0));
}

void TestUUBinFile::largerThanAnyImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    const qint64 past = FirmwareImageFile::MAX_BYTES + 1;
    QByteArray uu = goodUU();
    uu.resize(past, '\0');
    QTest::newRow("uu") << "image.uu" << uu;
    QTest::newRow("bin") << "image.bin" << QByteArray(past, 'x');
    // One data byte, then end records up to past the bound.
    const QByteArray end(":00000001FF\n");
    QTest::newRow("hex") << "image.hex" << QByteArray(":0100000041BE\n") + end.repeated(past / end.size() + 1);
}

// A file larger than any device's image is refused, however well it reads.
void TestUUBinFile::largerThanAnyImage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = writeFile(dir, name, content);
    QVERIFY(!path.isEmpty());
    content.clear();
    const bool valid = readsValid(path);
    QVERIFY(!valid);
}

void TestUUBinFile::imageSwappedForPipe_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("uu") << "image.uu";
    QTest::newRow("bin") << "image.bin";
    QTest::newRow("hex") << "image.hex";
}

void TestUUBinFile::imageSwappedForPipe()
{
    // The chosen image becomes a pipe as it is opened: refused, never
    // waited on.
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = writeFile(dir, name, QByteArray(":00000001FF\n"));
    QVERIFY(!path.isEmpty());
    PipeSwapOnOpen::arm(path);
    const bool valid = readsValid(path);
    QVERIFY2(!PipeSwapOnOpen::waited(), "the pipe was opened in a way that waits for a writer");
    QVERIFY(!valid);
}

void TestUUBinFile::pages_data()
{
    QTest::addColumn<int>("imageLength");
    QTest::addColumn<uint>("pageSize");
    QTest::addColumn<uint>("pageCount");
    QTest::addColumn<int>("lastPageLength");

    QTest::newRow("130 bytes in 64") << 130 << 64u << 3u << 2;
    QTest::newRow("128 bytes in 64") << 128 << 64u << 2u << 64;
    QTest::newRow("1 byte in 64") << 1 << 64u << 1u << 1;
    QTest::newRow("page size larger than 16 bits") << 70000 << 65537u << 2u << 70000 - 65537;
    QTest::newRow("page size 0 gives no pages") << 130 << 0u << 0u << 0;
}

void TestUUBinFile::pages()
{
    QFETCH(int, imageLength);
    QFETCH(uint, pageSize);
    QFETCH(uint, pageCount);
    QFETCH(int, lastPageLength);

    QByteArray bytes(imageLength, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    QByteArray uuBytes = goodUU();
    uuBytes.append(bytes.mid(uuBytes.size()));
    if (uuBytes.size() > imageLength)
        uuBytes = QByteArray(); // too short for a UU header: only the BIN reader

    QTemporaryDir dir;
    BinFile bin(writeFile(dir, "image.bin", bytes));
    UUFile uu(writeFile(dir, "image.uu", uuBytes));
    QList<AbstractFileParser *> readers{&bin};
    if (uu.isValid())
        readers.append(&uu);
    for (AbstractFileParser *reader : readers) {
        QVERIFY(reader->isValid());
        reader->setPageSize(pageSize);
        QCOMPARE(reader->getPageSize(), pageSize);
        QCOMPARE(reader->getPageCount(), pageCount);
        if (pageCount > 0) {
            const QByteArray last = reader->getUnformattedFilePage(pageCount - 1);
            QCOMPARE(last.size(), qsizetype(lastPageLength));
            QCOMPARE(reader->getUnformattedFilePage(0).size(), qsizetype(qMin<qint64>(pageSize, imageLength)));
        }
        QCOMPARE(reader->getUnformattedFilePage(pageCount), QByteArray());
    }
}

void TestUUBinFile::binFile()
{
    QTemporaryDir dir;
    const QByteArray bytes = QByteArray::fromHex("00010203FF");
    BinFile reader(writeFile(dir, "image.bin", bytes));
    QVERIFY(reader.isValid());
    QCOMPARE(reader.getFileType(), QString());
    QCOMPARE(reader.getPageCount(), 1u);
    FW_COMPARE_BYTES(reader.getUnformattedFilePage(0), bytes);

    BinFile empty(writeFile(dir, "empty.bin", QByteArray()));
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.getPageCount(), 0u);
    BinFile noName{QString()};
    QVERIFY(!noName.isValid());
    BinFile noFile(QStringLiteral("/nonexistent/image.bin"));
    QVERIFY(!noFile.isValid());
    QCOMPARE(noFile.getPageSize(), 64u);
}

void TestUUBinFile::copyFromBytearray_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("two bytes reversed") << QByteArray::fromHex("AA0102BB") << 1 << 2
                                        << QByteArray::fromHex("0201000000");
    QTest::newRow("four bytes") << QByteArray::fromHex("01020304") << 0 << 4 << QByteArray::fromHex("0403020100");
    QTest::newRow("count 0 copies nothing")
        << QByteArray::fromHex("01020304") << 0 << 0 << QByteArray::fromHex("0000000000");
    QTest::newRow("negative count copies nothing")
        << QByteArray::fromHex("01020304") << 0 << -1 << QByteArray::fromHex("0000000000");
    QTest::newRow("range past source copies nothing")
        << QByteArray::fromHex("01020304") << 2 << 3 << QByteArray::fromHex("0000000000");
}

void TestUUBinFile::copyFromBytearray()
{
    QFETCH(QByteArray, source);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QByteArray, target);

    QByteArray buffer(5, '\0');
    UUFile::copyFromBytearray(reinterpret_cast<signed char *>(buffer.data()), &source, first, count);
    FW_COMPARE_BYTES(buffer, target);
}

QTEST_GUILESS_MAIN(TestUUBinFile)
#include "tst_uubinfile.moc"
