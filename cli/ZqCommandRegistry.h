#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class ZqCommandAbstract;
struct QMetaObject;

// Binds every command word to the class that runs it. Commands are created
// through their meta-object, so a word alone makes a fresh command object.
class ZqCommandRegistry
{
public:
    // The help text is what --help shows beside the word.
    static void registerCommand(const QString &word, const QMetaObject *metaObject, const QString &helpText);
    static bool isCommandWord(const QString &word);
    // A new command for the word, or null for a text that is no command word.
    static std::unique_ptr<ZqCommandAbstract> create(const QString &word);
    static QStringList words();
    static QString helpText(const QString &word);
    // Every word with its help text, in registration order.
    static QList<QPair<QString, QString>> helpTable();

private:
    ZqCommandRegistry() = delete;
    static QHash<QString, const QMetaObject *> &table();
    static QStringList &order();
    static QHash<QString, QString> &helpTexts();
};

// Fills the registry with every command word; called once, before parsing.
void setupCommands();
