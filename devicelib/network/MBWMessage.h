#pragma once

#include <QByteArray>

// Base of the MBW controller discovery text messages.
class MBWMessage
{
public:
    MBWMessage() = default;
    MBWMessage(const MBWMessage &) = default;
    MBWMessage &operator=(const MBWMessage &) = default;
    virtual ~MBWMessage();

    virtual QByteArray serialize() const;
    virtual void deserialize(const QByteArray &bytes);
};
