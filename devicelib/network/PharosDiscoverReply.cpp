/*
 * Converts a discover reply between its text form, a length word followed by key and value pairs,
 * and a JSON object of strings. Reading replaces all earlier content.
 */
#include "network/PharosDiscoverReply.h"

#include <QIODevice>
#include <QStringList>

PharosDiscoverReply::PharosDiscoverReply()
    : PharosHeader(OPCODE_DISCOVER_REPLY)
{
}

PharosDiscoverReply::PharosDiscoverReply(const QByteArray &bytes)
    : PharosHeader(OPCODE_DISCOVER_REPLY)
{
    deserialize(bytes);
}

void PharosDiscoverReply::serializeBody(QDataStream &stream) const
{
    stream << m_length;
    QStringList entries;
    for (auto it = m_deviceData.constBegin(); it != m_deviceData.constEnd(); ++it) {
        // A value that is not a JSON string is written as empty, giving "(key=)".
        const QString value = it.value().isString() ? it.value().toString() : QString();
        entries << QStringLiteral("(%1=%2)").arg(it.key(), value);
    }
    const QByteArray text = entries.join(QLatin1Char(',')).toUtf8();
    stream.writeRawData(text.constData(), int(text.size()));
}

// Entries "(key=value)" separated by ","; "variant" and "type" swap places
// (a controller's "type" is its variant here and the other way round).
void PharosDiscoverReply::deserializeBody(QDataStream &stream)
{
    m_length = 0;
    m_deviceData = QJsonObject();
    stream >> m_length;
    // The length also counts the opcode and itself, 2 bytes each: 20 means 16 bytes of text, and 4
    // or less means none.
    const int textLength = m_length > 4 ? m_length - 4 : 0;
    QByteArray text(textLength, Qt::Uninitialized);
    const int read = stream.readRawData(text.data(), textLength);
    // Keeps only the bytes that were there; a failed read returns -1 and leaves the text empty.
    text.truncate(read > 0 ? read : 0);

    const QStringList entries = QString::fromUtf8(text).split(QLatin1Char(','));
    for (QString entry : entries) {
        // The else matters: "variant=2" becomes "type=2" and must not be turned back by the second
        // test.
        if (entry.contains(QLatin1String("variant")))
            entry.replace(QLatin1String("variant"), QLatin1String("type"));
        else if (entry.contains(QLatin1String("type")))
            entry.replace(QLatin1String("type"), QLatin1String("variant"));
        entry.remove(QLatin1Char('('));
        entry.remove(QLatin1Char(')'));
        const QStringList parts = entry.split(QLatin1Char('='));
        // An entry without "=" has no value and contributes nothing.
        if (parts.size() < 2)
            continue;
        m_deviceData.insert(parts.at(0), parts.at(1));
    }
}

QString PharosDiscoverReply::dumpBody() const
{
    return QStringLiteral("PharosDiscoverReply length %1 entries %2").arg(m_length).arg(m_deviceData.size());
}
