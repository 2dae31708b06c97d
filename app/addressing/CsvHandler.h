#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantList>

class MapModel;

// Exports and imports the CSV device list and writes the lighting profile.
//
// For now nothing is read or written: every call is recorded (name and
// arguments, in call order) and answered with the result set by
// setPlaceholderResult (default false: no file was written or read).
class CsvHandler : public QObject
{
    Q_OBJECT

public:
    using RecordedCall = QPair<QString, QVariantList>;

    explicit CsvHandler(MapModel *model);

    bool createCsvExport(const QString &path);
    bool createSelectedCsvExport(const QString &path, const QList<quint64> &lights,
                                 const QList<QPair<quint64, int>> &supplies, const QList<QString> &networkAdapters);
    bool importFromCsv(const QString &path);
    bool createLightingProfile(const QString &path);

    QList<RecordedCall> recordedCalls() const;
    void setPlaceholderResult(bool result);

signals:
    void progressStarted(int minimum, int maximum, const QString &title);
    void progressUpdated(int value);
    void progressTextChanged(const QString &text);

private:
    bool record(const QString &name, const QVariantList &arguments);

    MapModel *m_mapModel;
    QList<RecordedCall> m_calls;
    bool m_result = false;
};
