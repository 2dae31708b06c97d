#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>

// The fields both discovery replies share: address, MAC, protocol version,
// universe, the version text and the user-defined name. The serial number
// sits between protocol version and universe; its width is the caller's.
class VexaDiscoveryReplyFields
{
public:
    VexaDiscoveryReplyFields() = default;
    VexaDiscoveryReplyFields(const QString &ipAddress, const QString &macAddress, quint32 universe, quint32 vexaVersion,
                             const QString &versionString, const QString &userDefinedName);

    // Body from the address to the end of the name field; Serial is quint32 or quint64.
    template <typename Serial>
    void serialize(QDataStream &stream, Serial serialNumber) const;
    // Reads the fixed fields from the stream and the two texts from the raw
    // message bytes, starting at textStart.
    template <typename Serial>
    void deserialize(QDataStream &stream, Serial &serialNumber, const QByteArray &bytes, qsizetype textStart);

    // Inserts the shared keys; serial number and firmware version come as text.
    void insertJson(QJsonObject &object, const QString &serialNumber, const QString &firmwareVersion) const;
    // Dump lines up to "Firmware Version"; serial number and firmware version as text.
    QString dump(const QString &serialNumber, const QString &firmwareVersion) const;

    QString ipAddress() const;
    QString macAddress() const;
    QString vexaVersion() const;
    QString vexaUniverse() const;
    QString rawVersionString() const;
    QString userDefinedName() const;
    QString manufacture() const;
    QString description() const;
    QString sftNumber() const;
    // First version-text line led by one of the letters, letter stripped.
    QString letterLine(const QList<QChar> &letters) const;

    static constexpr int TEXT_FIELD_SIZE = 512;

private:
    quint32 m_ipAddress = 0; // first octet in the most significant byte
    std::array<quint8, 6> m_macAddress{};
    quint16 m_vexaVersion = 0;
    quint32 m_universe = 0;
    QByteArray m_versionString; // at most 511 bytes, no terminator
    QByteArray m_userDefinedName; // at most 511 bytes, no terminator
};
