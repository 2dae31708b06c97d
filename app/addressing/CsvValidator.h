#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class DataSupply;
class DeviceDictionary;
class Light;
class MapModel;
class PropertyMapper;

// Checks the header and the rows of a CSV device list. A valid row becomes
// a new fixture or supply object, handed over (with ownership) by a signal;
// an invalid one is reported with its messages. Reads the model, changes
// nothing.
class CsvValidator : public QObject
{
    Q_OBJECT

public:
    enum ErrorCode : int {
        NoError = 0,
        InvalidIpAddress = 1,
        InvalidNewIpAddress = 2,
        InvalidSerialNumber = 3,
        InvalidName = 4,
        InvalidProperty = 5,
        InvalidPropertyValue = 6,
        DuplicateIpAddress = 7,
        MissingSerialNumber = 8,
        MissingIpAddress = 9,
        MissingType = 10,
        NewIpForFixture = 11,
        NonexistentIpAddress = 12,
        NotEnoughInformation = 13
    };

    explicit CsvValidator(MapModel *model);

    // Learns the columns; false for an empty part or an unknown name. The
    // supplies are indexed by address here, for the rows that follow.
    bool setHeaders(const QString &headerLine);
    // Emits exactly one signal for a row with at least as many cells as
    // there are columns, nothing for a shorter one.
    void validateRow(const QString &rowText, int rowNumber);

    QList<QString> headers() const { return m_headers; }
    QString errorMessage(int code) const { return m_errorMessages.value(code); }
    // The first unicast supply with that address text, from the index.
    DataSupply *supplyByIp(const QString &ip) const;

    static bool isValidIpAddress(const QString &text);
    static bool isValidSerialNumber(const QString &text);

signals:
    void validLight(Light *light, QString ip);
    void validDataSupply(DataSupply *supply, QString ip);
    void invalidEntry(quint32 row, QList<QString> errors);

private:
    QList<QString> validateConstraints() const;
    QList<QString> validateProperties() const;
    QString tokenFor(const QString &propertyName) const;
    quint64 rowSerial() const;
    void createLight(unsigned long long serial);
    void createDataSupply(unsigned long long serial);
    QString message(ErrorCode code, const QString &detail) const;
    void indexSupplies();

    PropertyMapper *m_propertyMapper;
    DeviceDictionary *m_deviceDictionary;
    MapModel *m_mapModel;
    QList<QString> m_headers;
    QHash<QString, QString> m_rowValues;
    QHash<QString, qint64> m_rowProperties;
    QHash<int, QString> m_errorMessages;
    QHash<QString, DataSupply *> m_suppliesByIp;
};
