/*
 * Checks that pictures, fonts and the style sheet built into the program load from their resource
 * paths and look as the shell expects. Pictures are decoded with QImage, fonts go through the font
 * database, and the style sheet is applied to a small main window whose rendered pixels are then
 * read back. That last case works on process-wide state, the message handler and the application
 * style sheet, and gathers warnings in s_styleWarnings.
 */
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {
// Kept at file level because a Qt message handler is a plain function pointer and cannot carry
// state of its own.
QStringList s_styleWarnings;

// While installed, this replaces the normal message output: a message containing "style" in upper
// or lower case is kept, and one without it is dropped.
void catchStyleWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("style"), Qt::CaseInsensitive))
        s_styleWarnings.append(message);
}
} // namespace

class tst_AppResources : public QObject
{
    Q_OBJECT

private slots:
    void iconsAndPictures_data();
    void iconsAndPictures();
    void splashHasADarkBottomBand();
    void fontsRegister();
    void styleSheetAppliesTheMainWindowRules();
};

void tst_AppResources::iconsAndPictures_data()
{
    QTest::addColumn<QString>("path");
    // Each page has a plain and an "-off" picture: "settings" yields nav-settings.svg and
    // nav-settings-off.svg, so four pages make eight rows.
    for (const char *page : {"settings", "address", "test", "effects"}) {
        QTest::addRow("nav-%s", page) << QStringLiteral(":/Resources/nav-%1.svg").arg(QLatin1String(page));
        QTest::addRow("nav-%s-off", page) << QStringLiteral(":/Resources/nav-%1-off.svg").arg(QLatin1String(page));
    }
    QTest::newRow("hxu") << ":/Resources/device-hxu.svg";
    QTest::newRow("corvel") << ":/Resources/device-corvel.svg";
    QTest::newRow("task error") << ":/Resources/task-error.svg";
    QTest::newRow("window icon") << ":/Resources/Lumaset.ico";
}

void tst_AppResources::iconsAndPictures()
{
    QFETCH(QString, path);
    const QImage image(path);
    // The image is null when the path is missing, but also when no image plugin can decode the
    // format, so the SVG and ICO rows depend on those plugins too.
    QVERIFY2(!image.isNull(), qPrintable(path));
    QVERIFY(image.width() >= 16);
}

void tst_AppResources::splashHasADarkBottomBand()
{
    const QImage splash(QStringLiteral(":/Resources/splash.png"));
    // Checked first because the loop reads fixed coordinates up to (595, 597), which must lie
    // inside the picture.
    QCOMPARE(splash.size(), QSize(600, 600));
    // The rows the two text lines use are dark throughout.
    for (int y = 540; y < 600; y += 3) {
        for (int x = 0; x < 600; x += 7)
            QVERIFY2(qGray(splash.pixel(x, y)) < 40, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
}

void tst_AppResources::fontsRegister()
{
    QStringList families;
    const QStringList files = {"Open Sans regular.ttf", "Open Sans semibold.ttf", "Liberation Sans regular.ttf",
                               "Liberation Sans bold.ttf"};
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Resources/") + file);
        QVERIFY2(id >= 0, qPrintable(file));
        families << QFontDatabase::applicationFontFamilies(id);
    }
    QVERIFY(families.contains(QStringLiteral("Open Sans")));
    QVERIFY(families.contains(QStringLiteral("Liberation Sans")));
}

void tst_AppResources::styleSheetAppliesTheMainWindowRules()
{
    QFile file(QStringLiteral(":/LMSStyleSheet.qss"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString sheet = QString::fromUtf8(file.readAll());
    QVERIFY(!sheet.isEmpty());
    // Installed before the sheet is set, so that parse warnings are caught, and kept until the
    // window is exposed because rules are also applied as widgets are polished.
    const QtMessageHandler previous = qInstallMessageHandler(catchStyleWarnings);
    qApp->setStyleSheet(sheet);

    QMainWindow window;
    auto *bar = new QToolBar(&window);
    bar->setObjectName(QStringLiteral("mainToolBar"));
    bar->setOrientation(Qt::Vertical);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window.addToolBar(Qt::LeftToolBarArea, bar);
    QAction *settings = bar->addAction(QStringLiteral("Settings"));
    settings->setCheckable(true);
    window.menuBar()->setObjectName(QStringLiteral("menuBar"));
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    qInstallMessageHandler(previous);
    QVERIFY2(s_styleWarnings.isEmpty(), qPrintable(s_styleWarnings.join(QLatin1Char('\n'))));

    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(settings));
    QVERIFY(button);
    QCOMPARE(button->size(), QSize(60, 60));
    QCOMPARE(bar->width(), 60);
    const QImage tool = bar->grab().toImage();
    // This point is near the bottom left, far below the single 60-pixel button, so it shows the
    // bar's own background.
    QCOMPARE(QColor(tool.pixel(2, tool.height() - 3)), QColor(Qt::black));
    const QImage menu = window.menuBar()->grab().toImage();
    // Three pixels from the right edge is clear of the one menu title: white near the top, grey in
    // the last pixel row.
    QCOMPARE(QColor(menu.pixel(menu.width() - 3, 2)), QColor(Qt::white));
    QCOMPARE(QColor(menu.pixel(menu.width() - 3, menu.height() - 1)), QColor(0xD8, 0xD8, 0xD9));
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(tst_AppResources)
#include "tst_appresources.moc"
