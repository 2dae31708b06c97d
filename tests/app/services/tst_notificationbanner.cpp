#include "NotificationBanner.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

class tst_NotificationBanner : public QObject
{
    Q_OBJECT

private slots:
    void newBannerShowsItsPlaceholder();
    void textAndSource_data();
    void textAndSource();
    void clickedOnlyThroughTheSlot();
};

void tst_NotificationBanner::newBannerShowsItsPlaceholder()
{
    NotificationBanner banner;
    auto *text = banner.findChild<QLabel *>(QStringLiteral("propertyDescription"));
    auto *icon = banner.findChild<QLabel *>(QStringLiteral("Icon"));
    QVERIFY(text && icon);
    QCOMPARE(text->text(), QStringLiteral("Properties have not yet been read for this <device/fixture>"));
    QCOMPARE(banner.size(), QSize(1000, 62));
    QVERIFY(!icon->pixmap().isNull()); // the error icon from the resources
    // Shown as text, not as markup: the angle brackets stay visible.
    banner.show();
    QVERIFY(text->textFormat() == Qt::PlainText);
}

void tst_NotificationBanner::textAndSource_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("message") << QStringLiteral("Invalid value for \"DMX Address\"");
    QTest::newRow("markup-like") << QStringLiteral("<b>not bold</b>");
}

void tst_NotificationBanner::textAndSource()
{
    QFETCH(QString, text);
    NotificationBanner fromSettings;
    NotificationBanner fromNobody;
    fromSettings.resize(400, 62);
    fromNobody.resize(400, 62);
    fromSettings.setNotificationBanner(text, QStringLiteral("SettingsPage"));
    fromNobody.setNotificationBanner(text, QString());
    QCOMPARE(fromSettings.text(), text);
    QCOMPARE(fromSettings.grab().toImage(), fromNobody.grab().toImage());
    // The icon stays whatever the text.
    QVERIFY(fromSettings.findChild<QLabel *>(QStringLiteral("Icon"))->isVisibleTo(&fromSettings));
}

void tst_NotificationBanner::clickedOnlyThroughTheSlot()
{
    NotificationBanner banner;
    banner.resize(400, 62);
    banner.show();
    QSignalSpy clicked(&banner, &NotificationBanner::clicked);
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(200, 30));
    QCOMPARE(clicked.count(), 0);
    banner.onStatusClicked();
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(tst_NotificationBanner)
#include "tst_notificationbanner.moc"
