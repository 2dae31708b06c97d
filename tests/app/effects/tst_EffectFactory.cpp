#include "EffectFactory.h"
#include "EffectTestModel.h"
#include "MetaEffect.h"
#include "XmlDoctypeForms.h"

#include <QFile>
#include <QStandardPaths>

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// A document of `depth` containers, one inside the other, around a fixed colour.
QString nestedDocument(int depth)
{
    QString text;
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("<effect><type>Meta Effect</type>");
    text += QStringLiteral("<effect><type>Fixed Color</type></effect>");
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("</effect>");
    return text;
}

int containerDepth(MetaEffect *meta)
{
    int depth = 1;
    for (Effect *child : meta->getEffects()) {
        if (auto *inner = qobject_cast<MetaEffect *>(child))
            depth = std::max(depth, 1 + containerDepth(inner));
    }
    return depth;
}

} // namespace

class tst_EffectFactory : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("built");
        QTest::newRow("0") << 0 << "Fixed Color"
                           << ":/icons/fixedColor.svg" << true;
        QTest::newRow("1") << 1 << "Chasing Rainbow"
                           << ":/icons/chase.svg" << true;
        QTest::newRow("2") << 2 << "Cross Fade"
                           << ":/icons/crossFade.svg" << true;
        QTest::newRow("3") << 3 << "Custom Rainbow"
                           << ":/icons/chasingNodeEffect.svg" << true;
        QTest::newRow("4") << 4 << "White Fixed Color"
                           << ":/icons/whiteWash.svg" << true;
        QTest::newRow("5") << 5 << "Animation"
                           << ":/icons/videoEffect.svg" << true;
        QTest::newRow("6") << 6 << "Image Scroll"
                           << ":/icons/imageFade.svg" << true;
        QTest::newRow("7") << 7 << "Meta Effect"
                           << ":/icons/sparkle.svg" << true;
        QTest::newRow("8") << 8 << "Random Color"
                           << ":/icons/randomColor.svg" << true;
        QTest::newRow("9") << 9 << "Sparkle"
                           << ":/icons/sparkle.svg" << true;
        QTest::newRow("10") << 10 << "Sparkle Group"
                            << ":/icons/sparkle.svg" << true;
        QTest::newRow("11") << 11 << "Streak"
                            << ":/icons/streak.svg" << true;
        QTest::newRow("12") << 12 << "Sweep"
                            << ":/icons/sweep.svg" << true;
        QTest::newRow("13") << 13 << "White Cross Fade"
                            << ":/icons/sparkle.svg" << true;
        QTest::newRow("14") << 14 << "XYBurst"
                            << ":/icons/burst.svg" << true;
        QTest::newRow("15") << 15 << "XYSpiral"
                            << ":/icons/spiral.svg" << true;
        QTest::newRow("16") << 16 << "Text"
                            << ":/icons/text.svg" << true;
        QTest::newRow("17") << 17 << "Selection"
                            << ":/icons/sparkle.svg" << true;
    }
    void kinds()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(bool, built);
        QCOMPARE(EffectFactory::getEffectType(name), id);
        QCOMPARE(EffectFactory::getEffectIcon(id), icon);
        QVERIFY(EffectFactory::getEffectNames().contains(name));
        QVERIFY2(QFile::exists(icon), qPrintable(icon));
        MapModel model;
        QDomDocument doc;
        doc.setContent(QStringLiteral("<effect><gid>77</gid></effect>"));
        QDomElement element = doc.documentElement();
        QScopedPointer<Effect> effect(EffectFactory::effectMaker(name, &model, &element));
        QCOMPARE(bool(effect), built);
        if (effect) {
            QCOMPARE(effect->getTypeId(), id);
            QCOMPARE(effect->getType(), name);
            QCOMPARE(effect->getGid(), 77u); // the element's gid replaces the factory's
        }
    }

    // The effect-XML fuzz target's dictionary names every key and kind, so
    // that it reaches every kind's reader.
    void fuzzDictionaryKnowsEveryKey()
    {
        const QString path = qEnvironmentVariable("VEXA_SOURCE_DIR") + "/tests/fuzz/effect.dict";
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
        const QString dict = QString::fromUtf8(file.readAll());
        QCOMPARE(Effect::s_parseMap.size(), 93);
        for (auto it = Effect::s_parseMap.constBegin(); it != Effect::s_parseMap.constEnd(); ++it)
            QVERIFY2(dict.contains("\"<" + it.key() + ">\""), qPrintable(it.key()));
        QCOMPARE(EffectFactory::s_parseMap.size(), 18);
        for (const QString &name : EffectFactory::getEffectNames())
            QVERIFY2(dict.contains("\"<type>" + name + "</type>\""), qPrintable(name));
    }

    void namesAreExact()
    {
        MapModel model;
        QCOMPARE(EffectFactory::getEffectNames().size(), 18);
        QTest::ignoreMessage(QtDebugMsg, "Unsupported Effect Type: fixed color");
        QCOMPARE(EffectFactory::effectMaker("fixed color", &model, nullptr), nullptr);
        QCOMPARE(EffectFactory::getEffectType("fixed color"), 0);
        QCOMPARE(EffectFactory::getEffectIcon(18), QString());
        QScopedPointer<Effect> made(EffectFactory::effectMaker("Fixed Color", &model, nullptr));
        QCOMPARE(made->getGid(), Effect::NoGroup);
    }

    void fromDom_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("typeId");
        QTest::newRow("type after other keys") << "<effect><name>n</name><type>Sweep</type></effect>" << 12;
        QTest::newRow("first type wins") << "<effect><type>Streak</type><type>Sweep</type></effect>" << 11;
        QTest::newRow("no type") << "<effect><name>n</name></effect>" << -1;
        QTest::newRow("other tag") << "<Effect><type>Sweep</type></Effect>" << -1;
    }
    void fromDom()
    {
        QFETCH(QString, text);
        QFETCH(int, typeId);
        MapModel model;
        QDomDocument doc;
        QVERIFY(doc.setContent(text));
        QDomNode node = doc.documentElement();
        QScopedPointer<Effect> effect(EffectFactory::getEffectFromDom(&node, &model));
        QCOMPARE(effect ? effect->getTypeId() : -1, typeId);
        QCOMPARE(EffectFactory::getEffectFromDom(nullptr, &model), nullptr);
    }

    void showString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::newRow("sweep root is a container") << "<effect><type>Sweep</type></effect>" << true;
        QTest::newRow("bare root") << "<effect/>" << true;
        QTest::newRow("other case") << "<Effect><type>Meta Effect</type></Effect>" << false;
        QTest::newRow("declaration") << "<?xml version=\"1.0\"?><effect/>" << false;
        QTest::newRow("comment first") << "<!-- c --><effect/>" << false;
        QTest::newRow("not xml") << "<effect>" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("32 containers") << nestedDocument(32) << true;
        QTest::newRow("33 containers") << nestedDocument(33) << false;
        QTest::newRow("2000 containers") << nestedDocument(2000) << false;
    }
    void showString()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        MapModel model;
        QScopedPointer<MetaEffect> meta(EffectFactory::loadShowString(text, &model));
        QCOMPARE(bool(meta), read);
        if (meta) {
            QCOMPARE(meta->getTypeId(), 7);
            QCOMPARE(meta->getGid(), ~quint64(0));
            meta->deleteAllChildren();
        }
    }

    void nestingKeepsItsDepth()
    {
        MapModel model;
        QScopedPointer<MetaEffect> meta(EffectFactory::loadShowString(nestedDocument(32), &model));
        QVERIFY(meta);
        QCOMPARE(containerDepth(meta.data()), 32);
        meta->deleteAllChildren();
        // A refused document leaves no state behind.
        QVERIFY(!EffectFactory::loadShowString(nestedDocument(40), &model));
        QScopedPointer<MetaEffect> again(EffectFactory::loadShowString(nestedDocument(3), &model));
        QVERIFY(again);
        again->deleteAllChildren();
    }

    void showFile()
    {
        MapModel model;
        QTemporaryDir dir;
        QCOMPARE(EffectFactory::loadShowFile(dir.filePath("missing.xml"), &model), nullptr);
        QFile empty(dir.filePath("empty.xml"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QCOMPARE(EffectFactory::loadShowFile(empty.fileName(), &model), nullptr);

        // A document as the program writes it reads; the same file passed
        // through xmllint --format gains a declaration and is refused.
        MetaEffect root(&model, 5, nullptr);
        root.setName("show");
        QFile file(dir.filePath("show.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        {
            QTextStream stream(&file);
            root.save(stream);
        }
        file.close();
        QScopedPointer<MetaEffect> read(EffectFactory::loadShowFile(file.fileName(), &model));
        QVERIFY(read);
        QCOMPARE(read->getName(), QStringLiteral("show"));

        const QString xmllint = QStandardPaths::findExecutable("xmllint");
        if (xmllint.isEmpty())
            QSKIP("xmllint not installed");
        QProcess lint;
        lint.start(xmllint, {"--noout", file.fileName()});
        QVERIFY(lint.waitForFinished());
        QCOMPARE(lint.exitCode(), 0);
        lint.start(xmllint, {"--format", "--output", dir.filePath("formatted.xml"), file.fileName()});
        QVERIFY(lint.waitForFinished());
        QCOMPARE(lint.exitCode(), 0);
        QCOMPARE(EffectFactory::loadShowFile(dir.filePath("formatted.xml"), &model), nullptr);
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("prolog");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << QByteArray() << "it does not exist";
        QTest::newRow("folder") << "folder" << QByteArray() << "it is a folder";
        QTest::newRow("link to /dev/zero") << "zero" << QByteArray() << "it is not a regular file";
        QTest::newRow("named pipe") << "pipe" << QByteArray() << "it is not a regular file";
        QTest::newRow("larger than the bound") << "large" << QByteArray() << "it is larger than 16 MB";
        // Refused before parsing: a DOM of this depth takes minutes and its
        // destruction overflows the stack. A document type declaration whose
        // subset holds a bracket or a lone quote hides none of it.
        const QString tooDeep = QStringLiteral("nested deeper than 256 levels");
        QTest::newRow("100 000 nested elements") << "deep" << QByteArray() << tooDeep;
        for (const auto &doctype : xmlDoctypeForms("effect"))
            QTest::addRow("deep after a doctype, %s", doctype.first.constData()) << "deep" << doctype.second << tooDeep;
        // Decoded as declared by the parser, measured as it reads them.
        for (const auto &form : xmlDeclaredEncodingForms("effect", 257))
            QTest::addRow("one level too deep, %s", form.first.constData()) << "encoded" << form.second << tooDeep;
        for (const int levels : {257, 100000}) {
            for (const auto &form : xmlSwappedUtf16Forms("effect", levels))
                QTest::addRow("%d levels, %s", levels, form.first.constData()) << "encoded" << form.second << tooDeep;
        }
        QTest::newRow("empty") << "empty" << QByteArray() << "it is empty";
        // Refused before the parser would expand them (the first of them
        // 256 kB, which it makes gigabytes), as a file and as a text.
        const QString declares = QStringLiteral("its document type declares entities or attribute lists");
        const QString wide = QStringLiteral("an element holds more than 64 attributes");
        for (const auto &form : xmlExpansionForms("effect", "effect", 256 * 1024))
            QTest::addRow("%s", form.first.constData())
                << "content" << form.second << (form.first.contains("many attributes") ? wide : declares);
        const QByteArray fixed = "<effect><type>Meta Effect</type></effect>";
        for (const auto &doctype : xmlDeclaringDoctypeForms("effect"))
            QTest::addRow("doctype declaring, %s", doctype.first.constData())
                << "content" << doctype.second + fixed << declares;
        QTest::newRow("effect of 65 attributes")
            << "content" << xmlElementWithAttributes("effect", 65).replace("/>", "><type>Meta Effect</type></effect>")
            << wide;
    }
    // A deep document is refused as a text too.
    void refusedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, prolog);
        QFETCH(QString, reason);
        MapModel model;
        QTemporaryDir dir;
        const QString path = dir.filePath(kind + QStringLiteral(".xml"));
        const QByteArray deep = prolog + QByteArray("<g>").repeated(100000) + QByteArray("</g>").repeated(100000);
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind != QLatin1String("missing")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("large")) {
                QVERIFY(file.write("<effect><type>Meta Effect</type></effect>") > 0);
                QVERIFY(file.resize(17 * 1024 * 1024));
            } else if (kind == QLatin1String("deep")) {
                QCOMPARE(file.write(deep), deep.size());
            } else if (kind == QLatin1String("encoded") || kind == QLatin1String("content")) {
                QCOMPARE(file.write(prolog), prolog.size());
            }
        }
        QString why;
        QCOMPARE(EffectFactory::loadShowFile(path, &model, &why), nullptr);
        QVERIFY2(why.contains(reason), qPrintable(why));
        if (kind == QLatin1String("deep") || kind == QLatin1String("content")) {
            why.clear();
            QCOMPARE(EffectFactory::loadShowString(QString::fromUtf8(kind == QLatin1String("deep") ? deep : prolog),
                                                   &model, &why),
                     nullptr);
            QVERIFY2(why.contains(reason), qPrintable(why));
        }
    }

    // A file is decoded as it says: by its byte-order mark or its
    // declaration, as UTF-8 otherwise.
    void showFileEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        const QString text = QStringLiteral("<effect><type>Meta Effect</type><name>Caf\u00e9 \u0416</name></effect>");
        const QString name = QStringLiteral("Caf\u00e9 \u0416");
        QByteArray utf16 = "\xff\xfe";
        for (const QChar c : text) {
            utf16 += char(c.unicode() & 0xff);
            utf16 += char(c.unicode() >> 8);
        }
        const QByteArray latin1 =
            QStringLiteral("<effect><type>Meta Effect</type><name>Caf\u00e9</name></effect>").toLatin1();
        QTest::newRow("UTF-8") << text.toUtf8() << name << QString();
        QTest::newRow("UTF-16 with a byte-order mark") << utf16 << name << QString();
        QTest::newRow("Latin-1 undeclared") << latin1 << QString() << "it is not an XML document";
        // Read as Latin-1; the declaration is a node of its own beside the root.
        QTest::newRow("Latin-1 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + latin1
                                          << QString() << "it does not hold one effect";
    }
    void showFileEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        MapModel model;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("show.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        QString why;
        QScopedPointer<MetaEffect> read(EffectFactory::loadShowFile(file.fileName(), &model, &why));
        QCOMPARE(read ? read->getName() : QString(), name);
        QVERIFY2(why.startsWith(reason), qPrintable(why));
    }

    void deepStringRefused()
    {
        MapModel model;
        QString why;
        const QString deep = QStringLiteral("<effect>").repeated(300) + QStringLiteral("</effect>").repeated(300);
        QCOMPARE(EffectFactory::loadShowString(deep, &model, &why), nullptr);
        QVERIFY2(why.contains(QStringLiteral("nested deeper than 256 levels")), qPrintable(why));
        // Within the scan's limit the container's own bound still refuses.
        QCOMPARE(EffectFactory::loadShowString(nestedDocument(33), &model, &why), nullptr);
        QCOMPARE(why, QStringLiteral("its effects are nested too deeply"));
    }
};

QTEST_MAIN(tst_EffectFactory)
#include "tst_EffectFactory.moc"
