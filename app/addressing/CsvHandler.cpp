#include "CsvHandler.h"

CsvHandler::CsvHandler(MapModel *model)
    : m_mapModel(model)
{
}

bool CsvHandler::createCsvExport(const QString &path)
{
    return record(QStringLiteral("createCsvExport"), {path});
}

bool CsvHandler::createSelectedCsvExport(const QString &path, const QList<quint64> &lights,
                                         const QList<QPair<quint64, int>> &supplies,
                                         const QList<QString> &networkAdapters)
{
    return record(QStringLiteral("createSelectedCsvExport"),
                  {path, QVariant::fromValue(lights), QVariant::fromValue(supplies), QVariant(networkAdapters)});
}

bool CsvHandler::importFromCsv(const QString &path)
{
    return record(QStringLiteral("importFromCsv"), {path});
}

bool CsvHandler::createLightingProfile(const QString &path)
{
    return record(QStringLiteral("createLightingProfile"), {path});
}

QList<CsvHandler::RecordedCall> CsvHandler::recordedCalls() const
{
    return m_calls;
}

void CsvHandler::setPlaceholderResult(bool result)
{
    m_result = result;
}

bool CsvHandler::record(const QString &name, const QVariantList &arguments)
{
    m_calls.append({name, arguments});
    return m_mapModel && m_result;
}
