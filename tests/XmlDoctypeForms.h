#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Document type declarations for the root `root` whose internal subset holds
// a bracket or a lone quote inside a comment or a processing instruction,
// each with a name for a test row.
inline QList<QPair<QByteArray, QByteArray>> xmlDoctypeForms(const QByteArray &root)
{
    return {
        {"bracket in a subset comment", "<!DOCTYPE " + root + " [<!-- [ -->]>"},
        {"quote in a subset comment", "<!DOCTYPE " + root + " [<!-- ' -->]>"},
        {"quote in a subset instruction", "<!DOCTYPE " + root + " [<?pi ' ?>]>"},
    };
}
