#pragma once

#include "protocol/VexaDiscoveryReplyFields.h"
#include "protocol/VexaHeader.h"

// What both discovery replies share: the header, the body and its readers.
// The serial number is kept 64 bits wide and goes on the wire 4 or 8 bytes
// wide; a Layout holds the rest of what tells the replies apart.
class VexaDiscoveryReplyBase : public VexaHeader
{
public:
    struct Layout
    {
        quint16 messageType;
        quint16 version; // header version of a reply built from its fields
        const char *firmwareLetters; // letters that may lead the firmware version line
        bool bootloader; // a "Bootloader Version" line follows the shared ones
    };

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    QString getIpAddress() const { return m_fields.ipAddress(); }
    QString getMacAddress() const { return m_fields.macAddress(); }
    QString getVexaVersion() const { return m_fields.vexaVersion(); }
    QString getVexaUniverse() const { return m_fields.vexaUniverse(); }
    QString getRawVersionString() const { return m_fields.rawVersionString(); }
    QString getUserDefinedName() const { return m_fields.userDefinedName(); }
    QString getManufacture() const { return m_fields.manufacture(); }
    QString getDescription() const { return m_fields.description(); }
    QString getSftNumber() const { return m_fields.sftNumber(); }

protected:
    VexaDiscoveryReplyBase(const Layout &layout, int serialBytes);
    VexaDiscoveryReplyBase(const Layout &layout, int serialBytes, quint32 sequenceNumber);
    VexaDiscoveryReplyBase(const Layout &layout, int serialBytes, quint32 sequenceNumber,
                           const VexaDiscoveryReplyFields &fields, quint64 serialNumber);

    QString serialNumberText() const;
    QString firmwareVersion() const;
    QString bootloaderVersion() const;

    quint64 m_serialNumber = 0;

private:
    const Layout *m_layout;
    int m_serialBytes;
    VexaDiscoveryReplyFields m_fields;
};
