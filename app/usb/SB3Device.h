#pragma once

#include "FTDIEngine.h"
#include "USBDevice.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <optional>

struct SB3USB_MemoryInfo
{
    quint32 size = 0;
    quint32 free = 0;
};

// The show controller over an FTDI handle: DMX frames to its outputs and its
// own properties (memory, firmware, clock, location, time zone, driver), all
// through checksummed, sequence-numbered packets.
class SB3Device : public USBDevice
{
    Q_OBJECT
    Q_PROPERTY(QString memory_info READ getMemoryInfo)
    Q_PROPERTY(QString firmware_version READ firmwareVersionString)
    Q_PROPERTY(QString date_time READ getDateTime WRITE writeDateTime)
    Q_PROPERTY(QString port_count READ getPortCount)
    Q_PROPERTY(QString longitude READ getLong WRITE writeLong)
    Q_PROPERTY(QString latitude READ getLat WRITE writeLat)
    Q_PROPERTY(QString time_zone READ getTimeZone WRITE writeTimeZone)
    Q_PROPERTY(QString driver_version READ getDriverAndLibraryVersion)

public:
    enum ResultCode {
        RESULT_OK = 0,
        RESULT_NOT_CONNECTED = 1,
        RESULT_NO_ACK = 3,
        RESULT_BAD_PREFERENCE = 21,
        RESULT_BAD_MEMORY = 22,
        RESULT_BAD_DATE_TIME = 31,
    };
    enum Preference {
        PREF_LAT_WHOLE = 3,
        PREF_LAT_HUNDREDTHS = 4,
        PREF_LONG_WHOLE = 5,
        PREF_LONG_HUNDREDTHS = 6,
        PREF_TIME_ZONE = 7,
    };
    static constexpr int MAX_FRAME_DATA = 512;

    explicit SB3Device(FTDIEngine::Handle handle);
    ~SB3Device() override;

    bool connect();
    void readFirmwareVersion();
    void disconnect();
    int getAck(quint32 sequence);
    int dmxFrame(quint8 port, quint8 startCode, const quint8 *data, int count);
    bool livePlay(quint8 port, const quint8 *data, int length) override;
    int getMemoryInfo(SB3USB_MemoryInfo *info);
    QString getMemoryInfo();
    QString firmwareVersionString() const;
    QString getDriverAndLibraryVersion();
    QString getPortCount() const { return {}; }
    int getPref(int id, qint16 &value);
    int setPref(int id, qint16 value);
    QString getLat();
    QString getLong();
    int setLat(const QString &text);
    int setLong(const QString &text);
    QString getTimeZone();
    int setTimeZone(const QString &text);
    QString getDateTime();
    int setDateTime(const QString &text);
    bool updateLightProperties(quint64 fixture, const QMap<QString, QString> &properties) override;

    bool isConnected() const { return m_connected == 1; }
    quint32 nextSequence() const { return m_sequence; }

public slots:
    bool sendBufferByPortIndex(int portIndex, unsigned int startCode, const uchar *buffer, int bufferLength) override;

protected:
    bool writeProperty(const char *key, const QString &value) override;

private:
    void writeDateTime(const QString &text) { setDateTime(text); }
    void writeLong(const QString &text) { setLong(text); }
    void writeLat(const QString &text) { setLat(text); }
    void writeTimeZone(const QString &text) { setTimeZone(text); }

    quint32 sendPacket(quint16 type, const quint8 *payload, int length, bool *written = nullptr);
    // The next packet for the exchange in hand: while a memory request waits
    // without the lock, its reply and acknowledgement are set aside for it,
    // and handed to it first once it reads again. Decoded length, or -1 when
    // a read ends the reception or the packet does not fit `capacity`.
    int receive(quint8 *buffer, int capacity);
    int receiveFromLine(quint8 *buffer, int capacity);
    int frameAttempts(quint8 port, quint8 startCode, const quint8 *data, int count, bool checkConnected);
    bool newerLocation() const { return m_firmwareVersion > 0x01002F; }
    QString readLocation(int wholeId, int hundredthsId, double &cache, const char *what);
    int writeLocation(int wholeId, int hundredthsId, double &cache, const QString &text);

    FTDIEngine::Handle m_handle;
    FTDIEngine *m_engine;
    int m_connected = 0;
    quint32 m_sequence = 0;
    // One memory request at a time; while it waits, m_setAsideFor holds its
    // sequence number and m_setAside the packets read for it (both under ioMutex).
    QMutex m_memoryRequest;
    std::optional<quint32> m_setAsideFor;
    QList<QByteArray> m_setAside;
    double m_latitude = 0;
    double m_longitude = 0;
    qint16 m_timeZone = 0;
};
