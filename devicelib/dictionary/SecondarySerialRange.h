#pragma once

#include <QString>
#include <QtGlobal>

// A serial-number range (inclusive) under which a model is reached through
// another product, named by that product's code text.
struct SecondarySerialRange
{
    quint64 start = 0;
    quint64 end = 0;
    QString productCode;

    bool contains(quint64 serial) const { return start <= serial && serial <= end; }

    // Start, then end, then product code (case-sensitive).
    friend bool operator<(const SecondarySerialRange &a, const SecondarySerialRange &b)
    {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.end != b.end)
            return a.end < b.end;
        return QString::compare(a.productCode, b.productCode, Qt::CaseSensitive) < 0;
    }
    friend bool operator==(const SecondarySerialRange &a, const SecondarySerialRange &b)
    {
        return a.start == b.start && a.end == b.end && a.productCode == b.productCode;
    }
};
