/*
 * Does the work the discovery replies share, steered by a Layout and by the serial number's width
 * in bytes. The serial number is held in 64 bits and takes its 4-byte or 8-byte form only at the
 * stream. For JSON and dump output, m_fields supplies the shared entries and the bootloader
 * version is added when the layout asks for it.
 */
#include "protocol/VexaDiscoveryReplyBase.h"

#include "dictionary/PropertyNames.h"
#include "protocol/VexaWire.h"

namespace {
// Address, MAC, protocol version and universe; the serial number comes on top.
constexpr int FIXED_FIELDS_LENGTH = 16;

QList<QChar> letterList(const char *letters)
{
    QList<QChar> list;
    for (const char *letter = letters; *letter != '\0'; ++letter)
        list.append(QLatin1Char(*letter));
    return list;
}
} // namespace

// The layout is kept by pointer and not copied, so it must outlive the reply; a static LAYOUT
// does.
VexaDiscoveryReplyBase::VexaDiscoveryReplyBase(const Layout &layout, int serialBytes)
    : m_layout(&layout)
    , m_serialBytes(serialBytes)
{
}

// The header version is 1 here whatever layout.version says; only the constructor that takes the
// fields uses the layout's number.
VexaDiscoveryReplyBase::VexaDiscoveryReplyBase(const Layout &layout, int serialBytes, quint32 sequenceNumber)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, layout.messageType, sequenceNumber)
    , m_layout(&layout)
    , m_serialBytes(serialBytes)
{
}

VexaDiscoveryReplyBase::VexaDiscoveryReplyBase(const Layout &layout, int serialBytes, quint32 sequenceNumber,
                                               const VexaDiscoveryReplyFields &fields, quint64 serialNumber)
    : VexaHeader(VexaWire::VEXA_MAGIC, layout.version, layout.messageType, sequenceNumber)
    , m_serialNumber(serialNumber)
    , m_layout(&layout)
    , m_serialBytes(serialBytes)
    , m_fields(fields)
{
}

QJsonObject VexaDiscoveryReplyBase::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    m_fields.insertJson(object, serialNumberText(), firmwareVersion());
    if (m_layout->bootloader)
        object.insert(PROPERTY_BOOTLOADER_VERSION, bootloaderVersion());
    return object;
}

void VexaDiscoveryReplyBase::serializeBody(QDataStream &stream) const
{
    // The argument's type decides how many bytes are written, so the cast selects the 4-byte form
    // and keeps the low 32 bits.
    if (m_serialBytes == int(sizeof(quint32)))
        m_fields.serialize(stream, quint32(m_serialNumber));
    else
        m_fields.serialize(stream, m_serialNumber);
}

void VexaDiscoveryReplyBase::deserializeBody(QDataStream &stream)
{
    // The body length leaves out the texts, so this sum is the offset of the version text in the
    // raw message: header length plus 20 with a 4-byte serial number, plus 24 with an 8-byte one.
    const qsizetype textStart = getHeaderLength() + getBodyLength();
    if (m_serialBytes == int(sizeof(quint32))) {
        // A 32-bit local makes the stream consume exactly four bytes. Reading straight into the
        // 64-bit member would swallow the universe that follows.
        quint32 serialNumber = 0;
        m_fields.deserialize(stream, serialNumber, getRawBytes(), textStart);
        m_serialNumber = serialNumber;
    } else {
        m_fields.deserialize(stream, m_serialNumber, getRawBytes(), textStart);
    }
}

quint32 VexaDiscoveryReplyBase::getBodyLength() const
{
    return quint32(FIXED_FIELDS_LENGTH + m_serialBytes);
}

QString VexaDiscoveryReplyBase::dumpBody() const
{
    QString text = m_fields.dump(serialNumberText(), firmwareVersion());
    if (m_layout->bootloader)
        text += QStringLiteral("Bootloader Version: ") + bootloaderVersion() + QStringLiteral("\r\n");
    return text;
}

QString VexaDiscoveryReplyBase::serialNumberText() const
{
    return VexaWire::hexUpper(m_serialNumber);
}

QString VexaDiscoveryReplyBase::firmwareVersion() const
{
    return m_fields.letterLine(letterList(m_layout->firmwareLetters));
}

QString VexaDiscoveryReplyBase::bootloaderVersion() const
{
    return m_fields.letterLine({QLatin1Char('B')});
}
