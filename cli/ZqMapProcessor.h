#pragma once

#include "ZqTypes.h"

#include "dictionary/XmlNesting.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <utility>

#include <functional>

class DeviceDictionary;
class PropertyMapper;
class QDomDocument;
class QDomElement;
class QXmlStreamReader;

// Reads a map file, streamed, and publishes one offline JSON record per supply ("c")
// and per fixture ("l") that has a serial number and an address. A file that
// is no ordinary file (a pipe is opened without waiting), is larger than
// MAX_FILE_BYTES, is not well-formed, nests deeper than MAX_NESTING_DEPTH
// elements or whose root is not one element "map" publishes nothing;
// errorString() then tells why. A record is read field by field, only the
// fields it reads kept; one that holds more than MAX_RECORD_ENTRIES fields and
// properties, or more than MAX_RECORD_TEXT characters in them, is not
// published: recordRefused() tells which and why.
class ZqMapProcessor : public QObject
{
    Q_OBJECT

public:
    // One field of a record as read: the element's name, its text (the text
    // of all its descendants, as QDomElement::text() gives it) and, for
    // "properties", each child element's name and text.
    struct Field
    {
        QString name;
        QString text;
        QList<std::pair<QString, QString>> children;
    };

    // The supplies read so far: serial text, exactly as its "sn" holds it,
    // to address; and each serial's upper-case form, so a fixture finds the
    // supplies whose serials occur in its own without walking them all.
    struct SupplyAddresses
    {
        void insert(const QString &serial, const QString &address);
        bool contains(const QString &serial) const { return addresses.contains(serial); }
        QString value(const QString &serial) const { return addresses.value(serial); }

        QHash<QString, QString> addresses;
        QSet<QString> upperSerials;
    };
    using FieldOperation = std::function<void(ZqMapProcessor *, const Field &, zq_device_t *, SupplyAddresses *)>;

    // A map nests four elements deep; the DOM parser's time grows steeply
    // with depth, so deeper documents are refused before it sees them.
    static constexpr int MAX_NESTING_DEPTH = XmlNesting::MAX_DEPTH;
    // The largest map file read, the window's bound: a larger one is refused
    // before a byte of it is read.
    static constexpr qint64 MAX_FILE_BYTES = qint64(64) * 1024 * 1024;
    // What one record may hold: its fields plus their properties, and the
    // characters of their text. A device has a few hundred properties with
    // short values; the bounds keep one record, and the JSON text it turns
    // into, to a few megabytes whatever the file holds.
    static constexpr int MAX_RECORD_ENTRIES = 4096;
    static constexpr qsizetype MAX_RECORD_TEXT = 1024 * 1024;

    ZqMapProcessor();

    bool loadFile(const QString &path);
    // The same for the file's bytes.
    bool loadData(const QByteArray &data);
    bool process(QDomDocument *doc);
    // Why the last load failed, e.g. "it does not exist"; empty after a success.
    QString errorString() const { return m_errorString; }

    // The deepest element nesting of an XML text as the parser reads it; the
    // count stops once `limit` is exceeded and returns limit + 1.
    static int nestingDepth(const QByteArray &data, int limit);
    void loadPropertiesMetadata(zq_device_t *dev);

    void setName(const Field &field, zq_device_t *dev, SupplyAddresses *supplies);
    void setSerialSupply(const Field &field, zq_device_t *dev, SupplyAddresses *supplies);
    void setAddrSupply(const Field &field, zq_device_t *dev, SupplyAddresses *supplies);
    void setMacAddr(const Field &field, zq_device_t *dev, SupplyAddresses *supplies);
    void setUniverse(const Field &field, zq_device_t *dev, SupplyAddresses *supplies);
    void setVersion(const Field &field, zq_device_t *dev, SupplyAddresses *supplies);
    void setProperties(const Field &field, zq_device_t *dev, SupplyAddresses *supplies);
    void setSerialFixture(const Field &field, zq_device_t *dev, SupplyAddresses *supplies);
    void setAddrFixture(const Field &field, zq_device_t *dev, SupplyAddresses *supplies);

signals:
    void started(bool status);
    void finished(bool status);
    void publish(QString dev);
    // A record that was not published because it is over a bound: its kind
    // ("supply" or "fixture"), the line it starts on, and why.
    void recordRefused(QString type, qint64 line, QString reason);

private:
    bool read(const QByteArray &data);
    // Whether the bytes are well-formed with one root element "map", as
    // process() takes a document; else why not.
    static bool check(const QByteArray &data, QString *reason);
    // The record the stream is at, read up to its end.
    void readRecord(QXmlStreamReader *stream);
    // The field the stream is at, read up to its end; false when the
    // record's bounds were passed on the way (`entries` and `text` count
    // what the record holds so far).
    static bool readField(QXmlStreamReader *stream, bool withChildren, Field *field, int *entries, qsizetype *text);
    // Applies the fields to a new record and publishes it when it is complete.
    void processRecord(const QString &tag, const QList<Field> &fields);
    void refuseRecord(const QString &tag, qint64 line, int entries);
    bool fail(const QString &reason);

    QHash<QString, QHash<QString, FieldOperation>> m_elements;
    QHash<QString, QString> m_recordTypes;
    PropertyMapper *m_propertyMapper = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    SupplyAddresses m_supplyAddresses;
    QString m_errorString;
};
