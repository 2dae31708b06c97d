/*
 * Checks the build number, commit id and window title, and the names that
 * applyApplicationIdentity() sets on QCoreApplication.
 */
#include "AppVersion.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

class tst_AppVersion : public QObject
{
    Q_OBJECT

private slots:
    void titleAndIdentity();
};

void tst_AppVersion::titleAndIdentity()
{
    QVERIFY(AppVersion::buildNumber() > 0);
    // Exactly seven lowercase hex digits; build 57 of commit 0a1b2c3 would give a title ending in
    // "[Build 57-0a1b2c3]".
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{7}$")).match(AppVersion::commitId()).hasMatch());
    QCOMPARE(AppVersion::applicationTitle(),
             QStringLiteral("Lumaset - Release 2.2.0 [Build %1-%2]")
                 .arg(AppVersion::buildNumber())
                 .arg(AppVersion::commitId()));
    // The identity is read only after this call, since it is held in static QCoreApplication
    // properties.
    AppVersion::applyApplicationIdentity();
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Orvane"));
    QCOMPARE(QCoreApplication::organizationDomain(), QStringLiteral("orvane.example"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Lumaset"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.2.0"));
}

QTEST_GUILESS_MAIN(tst_AppVersion)
#include "tst_appversion.moc"
