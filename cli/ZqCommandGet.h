/*
 * Declares a one-shot command that waits for either of two slots, reply or failure, to deliver the
 * outcome of its read.
 */
#pragma once

#include "ZqCommandAbstract.h"

// "get": reads one property by name and prints the device with it.
class ZqCommandGet : public ZqCommandAbstract
{
    Q_OBJECT

public:
    Q_INVOKABLE ZqCommandGet() = default;

    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override {}

public slots:
    void handleReadReply(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                         QString value);
    void handleReadFailed(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                          QString sixth);

private:
    // Set by the first accepted answer; later replies and failures then publish nothing.
    bool m_done = false;
};
