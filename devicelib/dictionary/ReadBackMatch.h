#pragma once

#include <QString>

class PropertyMapper;

// Whether the value a device reads back after a write stands for the value
// asked: both give the same device value (the name and the address are
// compared as texts). A startup channel is written and read on a 0..255
// scale of a wider range, both cut toward zero, so one step may be lost.
class ReadBackMatch
{
public:
    static bool matches(const PropertyMapper &mapper, const QString &token, const QString &propertyName,
                        const QString &asked, const QString &read);

private:
    ReadBackMatch() = delete;
};
