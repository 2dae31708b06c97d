#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QObject>
#include <QString>
#include <QStringList>

// Reads and writes the "ColorLibrary" elements of colour library files. The
// reader reports every list and colour by signal, handled at once by direct
// connections.
class HC3ProjectHelper : public QObject
{
    Q_OBJECT

public:
    explicit HC3ProjectHelper(QObject *parent = nullptr);

    // A new (unattached) "ColorLibrary" element with one "Color" element per
    // uid; the five lists have equal length. The caller sets the list's own
    // attributes.
    static QDomElement createElement(QDomDocument &document, bool *ok, const QStringList &uids,
                                     const QStringList &names, const QStringList &values,
                                     const QStringList &originatingPresets, const QStringList &colorIds);

    // Emits insertList and insertColor for every "ColorLibrary" element of the
    // document, at any depth. Always true.
    bool loadDocument(const QDomDocument &document, QString *error, double version, QStringList *oldPresets);

signals:
    void insertColor(const QString &uid, const QString &name, const QString &value, const QString &originatingPreset,
                     const QString &listName, const QString &colorId);
    void insertList(const QString &listName, bool isUserLibrary);
    void foundOldPreset(const QString &text);
};
