/*
 * Parses Intel HEX text into two views of the same data: m_image, the data bytes in file order,
 * and m_intelHexBootLoaderBuffer, the bytes placed by address. The parsing constructors go through
 * init, which derives the sizes, and then readIntelHexFile, which loads the file and hands it to
 * readRecords; each data record ends in storeDataRecord. An empty m_image is the sign of failure
 * along this path, so an error in the parse clears it. Afterwards pages, CRC and version numbers
 * are taken from m_image, while getUint32AtAddress and the bootloader getters use the buffer.
 */
#include "firmware/IntelHex.h"

#include "dictionary/GuardedFileRead.h"
#include "firmware/FirmwareImageFile.h"
#include "firmware/FirmwareLogging.h"

#include <QIODevice>
#include <QTextStream>

namespace {

constexpr quint8 kRecordData = 0x00;
constexpr quint8 kRecordEndOfFile = 0x01;
constexpr quint8 kRecordExtendedLinear = 0x04;
constexpr quint8 kRecordStartLinear = 0x05;
constexpr qint64 kBootloaderRecordLimit = 0x20000;
constexpr qint64 kSftOffsetFromEnd = 248;
// Counted back from the image's end: in an image of 1024 bytes the SFT number is read at 776 and
// the build number at 772, so an image under 252 bytes holds no build number.
constexpr qint64 kBuildOffsetFromEnd = 252;
constexpr int kLinesPerStopCheck = 256;

// Two hex digits at `pos`; missing or not hexadecimal reads as 0.
quint8 hexByteAt(const QString &line, qsizetype pos)
{
    // A negative position is possible: for a line of one character recordOf asks for the checksum
    // at -1.
    if (pos < 0 || pos + 2 > line.size())
        return 0;
    bool ok = false;
    const uint value = QStringView(line).mid(pos, 2).toUInt(&ok, 16);
    return ok ? static_cast<quint8>(value & 0xFF) : 0;
}

// One line of the file: ":" count, address, type, data, checksum.
struct HexRecord
{
    quint8 byteCount = 0;
    quint8 addressHigh = 0;
    quint8 addressLow = 0;
    quint8 recordType = 0;
    QByteArray data;
    quint8 checkSum = 0;

    quint16 address() const { return static_cast<quint16>((addressHigh << 8) | addressLow); }
};

HexRecord recordOf(const QString &line)
{
    HexRecord record;
    // Character positions in the line, two per byte: in :020000040001F9 the count is 02, the
    // address 0000, the type 04, the data 0001 and the checksum F9.
    record.byteCount = hexByteAt(line, 1);
    record.addressHigh = hexByteAt(line, 3);
    record.addressLow = hexByteAt(line, 5);
    record.recordType = hexByteAt(line, 7);
    record.data = QByteArray(record.byteCount, '\0');
    for (int i = 0; i < record.byteCount; ++i)
        record.data[i] = static_cast<char>(hexByteAt(line, 9 + 2 * i));
    // Taken from the end of the line and not from behind the counted data, so trailing blanks must
    // be cut before, as readRecords does.
    record.checkSum = hexByteAt(line, line.size() - 2);
    return record;
}

// Whether the record's checksum holds; a mismatch is logged with the line.
bool checksumHolds(const HexRecord &record, const QString &line, int lineIndex)
{
    quint32 sum = record.byteCount + record.addressHigh + record.addressLow + record.recordType;
    for (char c : std::as_const(record.data))
        sum += static_cast<quint8>(c);
    // The two's complement of the sum's low byte: 02, 00, 00, 04, 00 and 01 add up to 07, and its
    // negative is F9.
    const auto computed = static_cast<quint8>(-static_cast<qint32>(sum & 0xFF));
    if (computed == record.checkSum)
        return true;
    qCDebug(lcFirmwareImage) << "IntelHex: line:" << line << "recordLength:" << record.byteCount
                             << "address:" << Qt::hex << record.address() << Qt::dec
                             << "recordType:" << record.recordType << "data:" << record.data.toHex()
                             << "checkSum:" << record.checkSum << "cs:" << computed;
    qCWarning(lcFirmwareImage).noquote() << QStringLiteral("IntelHex: Checksum mismatch on line%1").arg(lineIndex);
    return false;
}

} // namespace

IntelHex::IntelHex() = default;

IntelHex::IntelHex(const QString &fileName, unsigned int wordSize, unsigned int wordCount, unsigned int pageSize,
                   VersionNumbers versionNumbers)
{
    init(fileName, wordSize, wordCount, pageSize);
    // Without given locations the offsets count from the image's end, so this can only be judged
    // after init has read the file.
    if (m_valid && versionNumbers == VersionNumbers::Required && !holdsVersionNumbers()) {
        qCWarning(lcFirmwareImage).noquote()
            << QStringLiteral("IntelHex: image of %1 bytes is too short for its SFT and build numbers (%2 bytes "
                              "before its end)")
                   .arg(m_image.size())
                   .arg(kBuildOffsetFromEnd);
        m_valid = false;
    }
}

IntelHex::IntelHex(const QString &fileName, unsigned int wordSize, unsigned int wordCount, unsigned int pageSize,
                   unsigned int sftLocation, unsigned int versionLocation)
{
    // Word addresses become byte offsets: location 0x100 with four-byte words is byte 0x400.
    m_sftNumberLocation = wordSize * sftLocation;
    m_buildNumberLocation = wordSize * versionLocation;
    init(fileName, wordSize, wordCount, pageSize);
    if (m_valid && !holdsVersionNumbers()) {
        qCWarning(lcFirmwareImage).noquote()
            << QStringLiteral("IntelHex: image of %1 bytes does not reach its SFT number (byte %2) or build number "
                              "(byte %3)")
                   .arg(m_image.size())
                   .arg(m_sftNumberLocation)
                   .arg(m_buildNumberLocation);
        m_valid = false;
    }
}

IntelHex::~IntelHex() = default;

void IntelHex::init(const QString &fileName, unsigned int wordSize, unsigned int wordCount, unsigned int pageSize)
{
    m_fileName = fileName;
    m_wordSize = wordSize;
    m_wordCount = wordCount;
    m_pageSize = pageSize;
    // The size is a 32-bit product, as the device descriptions give it.
    m_firmwareFileSize = static_cast<quint32>(wordSize * wordCount);
    // 0x10000 bytes in pages of 64 give 1024; a rest smaller than a page is dropped. The count
    // follows the device's size, not the bytes read, and a later setPageSize leaves it unchanged.
    m_pageCount = pageSize == 0 ? 0 : static_cast<quint32>(m_firmwareFileSize / pageSize);
    // The read sizes its buffer and judges each record by m_firmwareFileSize, so the size has to
    // be set before.
    m_valid = readIntelHexFile(fileName);
    m_fileType = QStringLiteral("hex");
}

bool IntelHex::readIntelHexFile(const QString &fileName)
{
    // A repeated read starts from nothing, or the new records would be appended to the old image.
    // The result reaches m_valid only through init; a direct caller has just the return value.
    m_image.clear();
    m_intelHexBootLoaderBuffer.clear();
    m_bytesPastImage = 0;
    m_bytesPastBootloader = 0;
    if (fileName.isEmpty()) {
        qCWarning(lcFirmwareImage) << "IntelHex: No filename provided";
        return false;
    }
    // Read whole up to the bound: a file past it is no image of any device,
    // also when it grows while it is read.
    QByteArray bytes;
    QString reason;
    if (!FirmwareImageFile::read(fileName, &bytes, &reason)) {
        if (reason.startsWith(QLatin1String("it is larger than")))
            qCWarning(lcFirmwareImage).noquote() << "IntelHex: Invalid File:" << reason;
        else
            qCWarning(lcFirmwareImage) << "IntelHex: Invalid File";
        return false;
    }
    // Has to stand before the records are read, since storeDataRecord writes by index. Addresses
    // that no record covers keep 0xFF.
    m_intelHexBootLoaderBuffer.fill(static_cast<char>(0xFF), m_firmwareFileSize);
    QTextStream stream(bytes, QIODevice::ReadOnly);
    readRecords(stream);
    if (m_bytesPastBootloader > 0)
        qCWarning(lcFirmwareImage).noquote()
            << QStringLiteral("IntelHex: Trying to write past end of intelHexBootLoaderBuffer: %1 bytes of data "
                              "records lie past its %2 bytes")
                   .arg(m_bytesPastBootloader)
                   .arg(m_firmwareFileSize);
    if (m_bytesPastImage > 0 && !m_image.isEmpty()) {
        // Cut, it would be written to the device incomplete.
        qCWarning(lcFirmwareImage).noquote()
            << QStringLiteral("IntelHex: Index of record is beyond the end of the image size: %1 bytes of data "
                              "records lie past the device's image of %2 bytes; the image does not fit the device")
                   .arg(m_bytesPastImage)
                   .arg(m_firmwareFileSize);
        m_image.clear();
    }
    return !m_image.isEmpty();
}

void IntelHex::readRecords(QTextStream &stream)
{
    qint64 recordTotal = 0;
    qint64 imageOffset = 0;
    quint32 upperAddress = 0;
    int lineIndex = 0;
    bool bootloaderFlag = true;
    while (!stream.atEnd()) {
        if (lineIndex % kLinesPerStopCheck == 0 && FirmwareImageFile::stopRequested()) {
            qCWarning(lcFirmwareImage).noquote()
                << QStringLiteral("IntelHex: reading stopped at line %1: the update was interrupted").arg(lineIndex);
            m_image.clear();
            break;
        }
        QString line = stream.readLine();
        // A line of blanks becomes empty and then fails the start code test below, so a blank line
        // inside the file makes it invalid.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);

        if (!line.startsWith(QLatin1Char(':'))) {
            qCWarning(lcFirmwareImage) << "IntelHex: Invalid intelHex File - Invalid Start Code";
            m_image.clear();
            break;
        }

        const HexRecord record = recordOf(line);
        const quint8 byteCount = record.byteCount;
        const QByteArray &data = record.data;
        recordTotal += byteCount;
        if (!checksumHolds(record, line, lineIndex)) {
            m_image.clear();
            break;
        }

        bool failed = false;
        switch (record.recordType) {
        case kRecordData:
            if (byteCount > 0) {
                // With upper address 0x0001 and record address 0x0010 the target is 0x10010.
                const qint64 target = static_cast<qint64>(upperAddress) * 65536 + record.address();
                // The image test uses the count of data bytes so far, not the address: with a size
                // of 0x10000 and 0xFFF8 bytes taken, a record of 16 is still taken whole, and the
                // next one is counted as past the end.
                storeDataRecord(target, data, imageOffset < m_firmwareFileSize, bootloaderFlag);
                imageOffset += byteCount;
            }
            break;
        case kRecordExtendedLinear:
            if (byteCount < 2) {
                qCWarning(lcFirmwareImage).noquote()
                    << QStringLiteral("IntelHex: Image file line %1, extended address data too short.").arg(lineIndex);
                failed = true;
            } else {
                upperAddress = static_cast<quint8>(data.at(0)) * 256u + static_cast<quint8>(data.at(1));
            }
            break;
        case kRecordEndOfFile:
        case kRecordStartLinear:
            break;
        default:
            qCWarning(lcFirmwareImage).noquote()
                << QStringLiteral("IntelHex: Image file line %1, unrecognized record type %2")
                       .arg(lineIndex)
                       .arg(record.recordType, 0, 16);
            failed = true;
            break;
        }
        // The break inside the switch leaves only the switch, so the flag carries the failure out
        // to the loop.
        if (failed) {
            m_image.clear();
            break;
        }

        // Set after the record is stored, so the one that reaches the limit is still offered to
        // the bootloader buffer and only the next is left out.
        bootloaderFlag = recordTotal < kBootloaderRecordLimit && recordTotal < m_firmwareFileSize;
        ++lineIndex;
    }
}

void IntelHex::storeDataRecord(qint64 target, const QByteArray &data, bool inImage, bool bootloader)
{
    // Checked byte by byte because a record may cross the end: four bytes at 0xFFFE in a buffer of
    // 0x10000 store two and count two.
    if (bootloader) {
        for (int i = 0; i < data.size(); ++i) {
            if (target + i < m_firmwareFileSize)
                m_intelHexBootLoaderBuffer[target + i] = data.at(i);
            else
                ++m_bytesPastBootloader;
        }
    }
    // A record that starts inside the image is taken whole, also where it
    // runs past its end; one that starts at or past the end is counted.
    if (inImage)
        m_image.append(data);
    else
        m_bytesPastImage += data.size();
}

QByteArray IntelHex::getFirmwareImage()
{
    return m_image;
}

qint64 IntelHex::getFirmwareFileSize()
{
    return m_firmwareFileSize;
}

quint32 IntelHex::getPageCount()
{
    return m_pageCount;
}

quint32 IntelHex::getPageSize()
{
    return m_pageSize;
}

void IntelHex::setPageSize(unsigned int size)
{
    m_pageSize = size;
}

QByteArray IntelHex::getUnformattedFilePage(unsigned int page)
{
    if (page >= m_pageCount)
        return {};
    return pageOf(m_image, page, m_pageSize);
}

quint16 IntelHex::getCRC()
{
    return crc16Xmodem(m_image);
}

quint16 IntelHex::getCRC(unsigned int first, unsigned int end)
{
    return crc16Xmodem(m_image, first, end);
}

quint16 IntelHex::uint16AtOffset(qint64 offset) const
{
    if (offset < 0 || offset + 2 > m_image.size())
        return 0;
    // Low byte first: 34 12 gives 0x1234.
    return static_cast<quint16>(static_cast<quint8>(m_image.at(offset))
                                | (static_cast<quint8>(m_image.at(offset + 1)) << 8));
}

qint64 IntelHex::sftOffset() const
{
    if (m_sftNumberLocation == kLocationNotGiven)
        return m_image.size() - kSftOffsetFromEnd;
    return m_sftNumberLocation;
}

qint64 IntelHex::buildOffset() const
{
    if (m_buildNumberLocation == kLocationNotGiven)
        return m_image.size() - kBuildOffsetFromEnd;
    return m_buildNumberLocation;
}

bool IntelHex::holdsVersionNumbers() const
{
    const auto inside = [this](qint64 offset) { return offset >= 0 && offset + 2 <= m_image.size(); };
    return inside(sftOffset()) && inside(buildOffset());
}

quint16 IntelHex::versionNumberAt(qint64 offset, const char *what) const
{
    if (offset < 0 || offset + 2 > m_image.size()) {
        qCWarning(lcFirmwareImage).noquote() << QStringLiteral("IntelHex: image of %1 bytes holds no %2")
                                                    .arg(m_image.size())
                                                    .arg(QLatin1String(what));
        return 0;
    }
    return uint16AtOffset(offset);
}

quint16 IntelHex::getSFTNumber()
{
    return versionNumberAt(sftOffset(), "SFT number");
}

quint16 IntelHex::getBuildNumber()
{
    return versionNumberAt(buildOffset(), "build number");
}

quint8 IntelHex::getByteAtAddress(unsigned int wordAddress)
{
    // Reads the image in file order, so the offset matches the address only when the records run
    // without gaps from address 0.
    const qint64 offset = static_cast<qint64>(wordAddress) * m_wordSize;
    if (offset >= m_image.size())
        return 0;
    return static_cast<quint8>(m_image.at(offset));
}

quint32 IntelHex::getUint32AtAddress(unsigned int wordAddress)
{
    // Reads the buffer placed by address, low byte first: 78 56 34 12 gives 0x12345678, and bytes
    // that no record covered read as 0xFF.
    const qint64 offset = static_cast<qint64>(wordAddress) * m_wordSize;
    if (offset + 4 > m_intelHexBootLoaderBuffer.size())
        return 0;
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(m_intelHexBootLoaderBuffer.at(offset + i));
    return value;
}

QByteArray IntelHex::getBootLoaderLoaderData()
{
    return m_intelHexBootLoaderBuffer;
}

quint16 IntelHex::getBootLoaderCRC()
{
    return crc16Xmodem(m_intelHexBootLoaderBuffer);
}
