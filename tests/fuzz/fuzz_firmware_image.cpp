// Arbitrary bytes as a firmware image file, read by each image reader (Intel
// HEX with the sizes of a TFTP device, UU, binary) and queried as the update
// methods query them.

#include "firmware/BinFile.h"
#include "firmware/IntelHex.h"
#include "firmware/UUFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QString g_path;

template <typename Reader>
void query(Reader &reader)
{
    const quint32 pages = reader.getPageCount();
    for (quint32 page = 0; page <= pages && page < 64; ++page)
        reader.getUnformattedFilePage(page);
    reader.getCRC();
    reader.getSFTNumber();
    reader.getBuildNumber();
    reader.getFirmwareImage();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    g_path = dir.filePath(QStringLiteral("image"));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    // 4-byte words, pages of 16, as a TFTP device; a small image keeps runs quick.
    IntelHex hex(g_path, 4, 0x400, 16);
    query(hex);
    hex.getCRC(0, 0xFFFFFFFFu);
    hex.getByteAtAddress(0xFFFFFFFFu);
    hex.getUint32AtAddress(0x3FFFFFFFu);
    hex.getBootLoaderCRC();
    // An image never grows past the device's size by more than one record.
    if (hex.getFirmwareImage().size() > qsizetype(4) * 0x400 + 255)
        __builtin_trap();

    UUFile uu(g_path);
    query(uu);
    uu.getCRC(0, 0xFFFFFFFFu);
    if (uu.isValid() && uu.getFirmwareImage().size() != qsizetype(size))
        __builtin_trap(); // the image is the whole file

    BinFile bin(g_path);
    bin.getPageCount();
    if (bin.isValid() != (size > 0))
        __builtin_trap();
    return 0;
}
