#pragma once

#include "ZqCommandAbstract.h"

// "get-opcode": reads a raw token, memory address or RDM parameter from each
// listed device in turn and prints one record per answer; a device that gives
// no value ends the run failed.
class ZqCommandGetOpcode : public ZqCommandAbstract
{
    Q_OBJECT

public:
    Q_INVOKABLE ZqCommandGetOpcode() = default;

    int argumentUse() const override { return USES_ADDRESS | USES_DEVICE_SERIAL | USES_FORMAT | USES_TRANSLATE; }

    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override {}

    // The serial list of -s: split at commas (empty pieces kept) when it
    // holds one, else the one text.
    static QStringList serialList(const QString &serials);
    // Parameter data of -v: brackets removed, one byte per comma-separated
    // element (low 8 bits; unparsable elements give 0); empty for empty -v.
    static QByteArray parameterData(const QString &value);

public slots:
    void handleReadReply(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                         QString value);
    void handleRawReadReply(quint32 sequence, QString address, QString serial, QString token, QString value);
    void handleReadFailed(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                          QString sixth);

private:
    void publishValue(const QString &address, const QString &serial, const QString &value);
    void goOn();
    void failRead(const QString &serial);
    quint16 opcode() const;

    QString m_currentSerial;
};
