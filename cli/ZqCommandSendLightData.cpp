#include "ZqCommandSendLightData.h"

#include "ZqDataParser.h"

#include "network/VexaLightDataInterface.h"

QByteArray ZqCommandSendLightData::buildFrame(const QString &frame)
{
    QString text = frame;
    text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    QByteArray data;
    const QStringList pieces = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &piece : pieces)
        data.append(static_cast<char>(ZqDataParser::parseUnsigned(piece) & 0xFFu));
    if (data.size() < DMX_FRAME_SIZE)
        data.append(QByteArray(DMX_FRAME_SIZE - data.size(), '\0'));
    return data;
}

bool ZqCommandSendLightData::validate()
{
    if (!m_command.target.ipAddress.isEmpty() && !buildFrame(m_command.options.frame).isEmpty())
        return true;
    logRefusal(QStringLiteral("accepts following options: --ipAddress, --frame."));
    return false;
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
