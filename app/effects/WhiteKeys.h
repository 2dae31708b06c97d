#pragma once

#include <QString>

#include <array>

class QDomDocument;
class QDomElement;

// The five keys that hold one white in an effect file: temperature,
// intensity, inputType, warm and cool, in this order (their parse-map ids
// run in the same order), each with its reader and default.
class WhiteKeys
{
public:
    static constexpr int COUNT = 5;
    // The values of one white, in key order.
    using Values = std::array<quint32 *, COUNT>;

    // Appends the five keys, each name followed by `suffix`.
    static void append(QDomDocument &doc, QDomElement &element, const QString &suffix, const Values &values);
    // Reads the text of key `index` (0 .. COUNT - 1) into its value.
    static void read(int index, const QString &text, const Values &values);
};
