#include "ZqCommandSendLightData.h"

#include "ZqDataParser.h"

#include "network/VexaLightDataInterface.h"

QByteArray ZqCommandSendLightData::buildFrame(const QString &frame, QString *badPiece)
{
    QString text = frame;
    text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    QByteArray data;
    // No pieces at all is the all-zero frame; any piece given must be a byte.
    if (!text.trimmed().isEmpty()) {
        const QStringList pieces = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
        for (const QString &piece : pieces) {
            bool ok = false;
            const quint32 value = ZqDataParser::parseUnsigned(piece, &ok);
            if (!ok || piece.trimmed().isEmpty() || value > 0xFFu) {
                if (badPiece)
                    *badPiece = piece.trimmed();
                return QByteArray();
            }
            data.append(static_cast<char>(value));
        }
    }
    if (data.size() < DMX_FRAME_SIZE)
        data.append(QByteArray(DMX_FRAME_SIZE - data.size(), '\0'));
    return data;
}

bool ZqCommandSendLightData::validate()
{
    // The frame is asked for: a missing or blank --frame is no black-out.
    if (m_command.target.ipAddress.isEmpty() || m_command.options.frame.trimmed().isEmpty()) {
        logRefusal(QStringLiteral("accepts following options: --ipAddress, --frame."));
        return false;
    }
    QString badPiece;
    const QByteArray frame = buildFrame(m_command.options.frame, &badPiece);
    if (frame.isEmpty()) {
        logRefusal(tr("cannot send the channel value \"%1\": a channel value is a number of 0 to 255 (decimal, "
                      "0x hexadecimal or 0 octal); nothing was sent.")
                       .arg(badPiece));
        return false;
    }
    if (frame.size() > DMX_FRAME_SIZE) {
        logRefusal(tr("cannot send %1 channel values: a frame holds at most %2; nothing was sent.")
                       .arg(frame.size())
                       .arg(DMX_FRAME_SIZE));
        return false;
    }
    return true;
}

bool ZqCommandSendLightData::run()
{
    const bool sent = m_lightDataInterface->sendPortOutLightData(
        m_command.target.ipAddress, 1, buildFrame(m_command.options.frame), 1, false, false, false);
    if (sent)
        logInfo(QStringLiteral("finished successfully."));
    emit finished();
    return sent;
}
