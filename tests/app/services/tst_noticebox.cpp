#include "NoticeBox.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

class tst_NoticeBox : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { NoticeBox::setRoute({}); }

    // A box asked for on a worker thread opens on the application's thread,
    // the only one a widget box may be shown on.
    void routeRunsOnTheApplicationThread_data()
    {
        QTest::addColumn<bool>("fromWorker");
        QTest::newRow("application thread") << false;
        QTest::newRow("worker thread") << true;
    }
    void routeRunsOnTheApplicationThread()
    {
        QFETCH(bool, fromWorker);
        QList<QThread *> threads;
        QStringList texts;
        NoticeBox::setRoute([&](const NoticeBox::Notice &notice) {
            threads.append(QThread::currentThread());
            texts.append(notice.title + QLatin1Char('|') + notice.text);
        });
        const auto ask = [] { NoticeBox::show(NoticeBox::Warning, QStringLiteral("Title"), QStringLiteral("Text")); };
        if (fromWorker) {
            QThread *worker = QThread::create(ask);
            worker->start();
            QVERIFY(worker->wait(10000));
            delete worker;
        } else {
            ask();
        }
        QTRY_COMPARE(threads.size(), 1);
        QCOMPARE(threads.first(), QCoreApplication::instance()->thread());
        QCOMPARE(texts, QStringList{QStringLiteral("Title|Text")});
    }
};

QTEST_GUILESS_MAIN(tst_NoticeBox)
#include "tst_noticebox.moc"
