/*
 * Adds read access to the value, and JSON and text output, to a property frame whose address and
 * value live in the base class.
 */
#pragma once

#include "protocol/VexaPropertyFrame.h"

// Property write (type 0x0103): address, pad, 32-bit value.
class VexaSet : public VexaPropertyFrame
{
public:
    VexaSet(quint32 sequenceNumber, quint16 address, quint32 value);
    explicit VexaSet(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    QString dumpBody() const override;

    quint32 getValue() const { return m_value; }
    QString getValueString() const;
};
