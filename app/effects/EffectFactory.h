#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class Effect;
class MapModel;
class MetaEffect;
class QDomElement;
class QDomNode;

// Knows the eighteen effect kinds by type id and type name, creates an
// effect from its XML element and reads a whole effect document into a root
// timeline container.
class EffectFactory
{
public:
    static Effect *effectMaker(const QString &type, MapModel *model, QDomElement *element);
    static Effect *getEffectFromDom(QDomNode *node, MapModel *model);
    // Null when the document is refused, with the reason (a phrase to follow
    // "The file cannot be loaded: ") when asked for.
    static MetaEffect *loadShowString(QString text, MapModel *model, QString *reason = nullptr);
    static MetaEffect *loadShowFile(QString path, MapModel *model, QString *reason = nullptr);
    static QStringList getEffectNames();
    static int getEffectType(QString name);
    static QString getEffectIcon(int id);
    // The type name of a kind, empty for an id no kind has.
    static QString typeName(int id);

    static const QHash<QString, int> s_parseMap;
    static const QHash<int, QString> s_svgMap;
    static QHash<QString, int> initParseMap();
    static QHash<int, QString> initSvgMap();
};
