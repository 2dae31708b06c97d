#pragma once

#include "USBDevice.h"

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class QSerialPort;
class QThread;
class uTXEngine;

// The serial show player: HTTP/1.1 request texts in checksummed packets over
// a USB serial port, to read its descriptor, switch its output between the
// computer's DMX stream and its own effect, and stream DMX frames to it.
//
// The port lives on a thread of its own and is used only there: callers on
// any thread hand each exchange to it and wait, one at a time under the
// device I/O lock.
class uTXDevice : public USBDevice
{
    Q_OBJECT
    Q_PROPERTY(QString firmware_version READ firmwareVersionString)
    Q_PROPERTY(QString product_string READ productString)
    Q_PROPERTY(QString production_date READ productionDate)
    Q_PROPERTY(QString active_show READ getActiveShow WRITE setActiveShow)

public:
    // The name sent in the Host header of every request.
    static inline const QString HOST_NAME = QStringLiteral("player.lumaset.local");
    static constexpr int HEADER_SIZE = 8;
    static constexpr int MAX_PAYLOAD = 1024;
    static constexpr int MAX_PACKET = HEADER_SIZE + MAX_PAYLOAD + 8; // lengths up to 1032 are read
    static inline const QStringList EFFECT_DISPLAY_NAMES = {
        QStringLiteral("Fixed Color"),  QStringLiteral("Fixed White"), QStringLiteral("Black Color"),
        QStringLiteral("Random Color"), QStringLiteral("Color Wash"),  QStringLiteral("Rainbow Wash"),
        QStringLiteral("Chasing"),      QStringLiteral("Custom Show"),
    };
    static inline const QStringList EFFECT_NAMES = {
        QStringLiteral("fixed_color"),    QStringLiteral("fixed_white"), QStringLiteral("fixed_black"),
        QStringLiteral("random_color"),   QStringLiteral("color_wash"),  QStringLiteral("chasing_rainbow"),
        QStringLiteral("custom_rainbow"), QStringLiteral("custom_show"),
    };

    explicit uTXDevice(const QString &portName);
    ~uTXDevice() override;

    static quint16 zqdp_generate_checksum(const quint8 *packet, int length);
    // One packet: fragment code, 0x0050, length, checksum, payload.
    static QByteArray buildPacket(const QByteArray &payload, quint16 fragmentCode = 0);
    // The value of `key` in the body of an HTTP reply; empty when absent.
    static QString getValueFor(const QString &key, const QByteArray &reply);
    static QByteArray requestText(const QString &method, const QString &path, const QByteArray &body = {});

    void connect();
    bool connected() const { return m_usable; }
    QByteArray sendMessages(const QByteArray &request);
    void getProductData();
    void setPlayback(const QStringList &list);
    std::optional<QStringList> readPlayback();
    QString getActiveShow();
    void setActiveShow(const QString &name);
    QString firmwareVersionString() const;
    QString productString() const { return m_productString; }
    QString productionDate() const { return m_productionDate; }
    bool sendDMXFrame(quint8 startCode, const quint8 *data, int count);
    bool livePlay(quint8 port, const quint8 *data, int length) override;
    bool updateLightProperties(quint64 fixture, const QMap<QString, QString> &properties) override;
    bool showMode() const { return m_showMode.load(); }
    QString serialNumberText() const { return m_serialNumberText; }

public slots:
    void clearReadDeviceProperty();
    bool sendBufferByPortIndex(int portIndex, unsigned int startCode, const uchar *buffer, int bufferLength) override;

private:
    // Runs `work` on the port's thread and waits for it.
    template <typename Work>
    auto onPortThread(Work work);
    // On the port's thread:
    QByteArray exchange(const QByteArray &packet);
    bool writeFrame(const QByteArray &packet);
    bool waitForBytesAvailable(int count);
    bool readPacket(QByteArray &header, QByteArray &payload, bool waitForHeader);
    void commBreak();

    uTXEngine *m_engine;
    QByteArray m_okArray;
    std::atomic<bool> m_showMode{true};
    QString m_activeShow;
    std::unique_ptr<QThread> m_portThread;
    std::unique_ptr<QObject> m_portContext; // lives on m_portThread
    std::unique_ptr<QSerialPort> m_port; // made, used and deleted on m_portThread
    QString m_productString;
    QString m_productionDate;
    QString m_serialNumberText;
    std::optional<QStringList> m_playback;
};
