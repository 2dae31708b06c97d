/*
 * Checks the loading of fonts, style sheet and resource bundles, both for good input and for files
 * that cannot be used. A font that fails is recognised by a debug message, so that test swaps in a
 * message handler which collects debug lines in a static list.
 */
#include "StartupResources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QStringList s_debugLines;
QtMessageHandler s_previous = nullptr;

// Collects debug messages only; others go on to the handler that was active before, so QtTest
// still reports warnings. Without an earlier handler they are dropped.
void catchDebug(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg)
        s_debugLines.append(message);
    else if (s_previous)
        s_previous(type, context, message);
}
} // namespace

class tst_StartupResources : public QObject
{
    Q_OBJECT

private slots:
    void bundledFonts();
    void aFileThatIsNoFont();
    void styleSheet();
    void resourceBundles();
};

void tst_StartupResources::bundledFonts()
{
    QCOMPARE(StartupResources::loadFonts(), 4);
}

void tst_StartupResources::aFileThatIsNoFont()
{
    QTemporaryDir dir;
    QVERIFY(QFile::copy(QStringLiteral(":/fonts/Resources/Open Sans regular.ttf"), dir.filePath("a.ttf")));
    QFile junk(dir.filePath("notes.ttf"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a font");
    junk.close();
    QDir(dir.path()).mkdir(QStringLiteral("sub")); // folders are not files
    // The handler is in place just for the load, so the list holds only messages sent during that
    // call.
    s_previous = qInstallMessageHandler(catchDebug);
    const int registered = StartupResources::loadFonts(dir.path());
    qInstallMessageHandler(s_previous);
    // a.ttf counts, notes.ttf is reported by name, and sub is neither counted nor reported.
    QCOMPARE(registered, 1);
    QCOMPARE(s_debugLines, QStringList{QStringLiteral("Failed to add font notes.ttf")});
}

void tst_StartupResources::styleSheet()
{
    QVERIFY(StartupResources::applyStyleSheet(*qApp));
    QVERIFY(qApp->styleSheet().contains(QLatin1String("QToolBar#mainToolBar")));
    // Clears the sheet from the successful load, so the last check shows that the failed loads
    // left nothing behind.
    qApp->setStyleSheet(QString());
    QTemporaryDir dir;
    QFile empty(dir.filePath("empty.qss"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(!StartupResources::applyStyleSheet(*qApp, empty.fileName()));
    QVERIFY(!StartupResources::applyStyleSheet(*qApp, dir.filePath("missing.qss")));
    QVERIFY(qApp->styleSheet().isEmpty());
}

void tst_StartupResources::resourceBundles()
{
    StartupResources::registerResourceBundles();
    // The second call checks that registering twice leaves the resources reachable.
    StartupResources::registerResourceBundles();
    for (const char *path : {":/RGBGamut.png", ":/DeviceConfigFiles/PDS-150e.json", ":/FixtureProfiles.xml",
                             ":/PropertyMap/PropertyMap.json", ":/PropertyMap/VRDMPropertyMap.json"})
        QVERIFY2(QFile::exists(QString::fromLatin1(path)), path);
}

QTEST_MAIN(tst_StartupResources)
#include "tst_startupresources.moc"
