#include "network/AnswerChain.h"

#include <QtTest>

// A datagram read by the lock-step loop is matched by its sender's number;
// the answer must be the one the sender's text would get.
class tst_AnswerChain : public QObject
{
    Q_OBJECT

private slots:
    void numericSenderMatchesText_data();
    void numericSenderMatchesText();
    void roundTripsFollowKarnsRule();
    void heldChainCountsWithoutAnswering();
};

void tst_AnswerChain::numericSenderMatchesText_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<quint32>("sender");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<quint16>("senderPort");
    QTest::addColumn<bool>("answered");

    const QByteArray ack1 = QByteArray::fromHex("00040001");
    constexpr quint32 device = 0xC6336402; // 198.51.100.2
    QTest::newRow("peer") << QStringLiteral("198.51.100.2") << device << ack1 << quint16(4000) << true;
    QTest::newRow("peer, trigger and more")
        << QStringLiteral("198.51.100.2") << device << ack1 + "xy" << quint16(4000) << true;
    QTest::newRow("peer, other block") << QStringLiteral("198.51.100.2") << device << QByteArray::fromHex("00040002")
                                       << quint16(4000) << false;
    QTest::newRow("peer, trigger cut") << QStringLiteral("198.51.100.2") << device << ack1.left(3) << quint16(4000)
                                       << false;
    QTest::newRow("other sender") << QStringLiteral("198.51.100.2") << quint32(0xC6336403) << ack1 << quint16(4000)
                                  << false;
    // Another port of the peer is another transfer (RFC 1350 transfer id).
    QTest::newRow("peer, other port") << QStringLiteral("198.51.100.2") << device << ack1 << quint16(4001) << false;
    QTest::newRow("peer, port 69") << QStringLiteral("198.51.100.2") << device << ack1 << quint16(69) << false;
    // Texts that name the address in another form never equal a sender's text.
    QTest::newRow("trailing space") << QStringLiteral("198.51.100.2 ") << device << ack1 << quint16(4000) << false;
    QTest::newRow("hex form") << QStringLiteral("0xC6336402") << device << ack1 << quint16(4000) << false;
    QTest::newRow("mapped IPv6") << QStringLiteral("::ffff:198.51.100.2") << device << ack1 << quint16(4000) << false;
    QTest::newRow("no address") << QStringLiteral("device") << quint32(0) << ack1 << quint16(4000) << false;
}

void tst_AnswerChain::numericSenderMatchesText()
{
    QFETCH(QString, peer);
    QFETCH(quint32, sender);
    QFETCH(QByteArray, datagram);
    QFETCH(quint16, senderPort);
    QFETCH(bool, answered);

    AnswerChain chain(peer, 4000,
                      {{QByteArray::fromHex("00040001"), "second"}, {QByteArray::fromHex("00040002"), "third"}});
    const QString senderText = QHostAddress(sender).toString();
    const QByteArray *byText = chain.answerTo(senderText, senderPort, datagram);
    const QByteArray *byNumber = chain.answerTo(sender, senderPort, QByteArrayView(datagram));
    QCOMPARE(byNumber, byText);
    QCOMPARE(byNumber != nullptr, answered);
    if (!answered)
        return;
    QCOMPARE(*byNumber, QByteArray("second"));

    // Answered, the chain awaits the next block, and after it nothing.
    chain.recordAnswer(true);
    QVERIFY(!chain.answerTo(sender, 4000, QByteArrayView(datagram)));
    const QByteArray ack2 = QByteArray::fromHex("00040002");
    QCOMPARE(*chain.answerTo(sender, 4000, QByteArrayView(ack2)), QByteArray("third"));
    chain.recordAnswer(true);
    QVERIFY(chain.finished());
    QVERIFY(!chain.answerTo(sender, 4000, QByteArrayView(ack2)));
}

void tst_AnswerChain::roundTripsFollowKarnsRule()
{
    // Each answered step keeps the round trip of what its trigger
    // acknowledges, unless that was sent twice; the last step, with no
    // answer, records its trigger all the same.
    const QByteArray ack1 = QByteArray::fromHex("00040001");
    const QByteArray ack2 = QByteArray::fromHex("00040002");
    const QByteArray ack3 = QByteArray::fromHex("00040003");
    AnswerChain chain(QStringLiteral("198.51.100.2"), 4000, {{ack1, "block 2"}, {ack2, "block 3"}, {ack3, {}}});
    chain.recordStart();
    QCOMPARE(chain.roundTripMs(0), -1); // not answered yet
    QVERIFY(chain.answerTo(QStringLiteral("198.51.100.2"), 4000, ack1));
    QVERIFY(!chain.recordAnswer(true));
    QVERIFY(chain.roundTripMs(0) >= 0);
    // Block 3 goes again from the receiver: its acknowledgement times nothing.
    chain.handOn(1);
    QVERIFY(chain.answerTo(QStringLiteral("198.51.100.2"), 4000, ack2));
    QVERIFY(chain.recordAnswer(true));
    QCOMPARE(chain.roundTripMs(1), -1);
    const QByteArray *last = chain.answerTo(QStringLiteral("198.51.100.2"), 4000, ack3);
    QVERIFY(last && last->isEmpty());
    QVERIFY(chain.recordAnswer(true)); // the last step's datagram is handed on
    QVERIFY(chain.roundTripMs(2) >= 0);
    QCOMPARE(chain.answeredCount(), qsizetype(3));
    QVERIFY(chain.finished());
    QCOMPARE(chain.roundTripMs(3), -1);
}

void tst_AnswerChain::heldChainCountsWithoutAnswering()
{
    // Held, the chain writes no answer, but a trigger that comes still
    // counts as acknowledged (not as answered) until the chain is stopped.
    const QString peer = QStringLiteral("198.51.100.2");
    const QByteArray ack1 = QByteArray::fromHex("00040001");
    const QByteArray ack2 = QByteArray::fromHex("00040002");
    const QByteArray ack3 = QByteArray::fromHex("00040003");
    AnswerChain chain(peer, 4000, {{ack1, "block 2"}, {ack2, "block 3"}, {ack3, {}}});
    QVERIFY(chain.answerTo(peer, 4000, ack1) && chain.beginAnswer());
    chain.recordAnswer(true);
    chain.hold();
    QVERIFY(chain.held());
    QVERIFY(chain.answerTo(peer, 4000, ack2));
    QVERIFY(!chain.beginAnswer()); // nothing to write
    QCOMPARE(chain.answeredCount(), qsizetype(1));
    QCOMPARE(chain.acknowledgedCount(), qsizetype(2));
    QVERIFY(!chain.answered(1));
    // A repeat of the same acknowledgement is not the next trigger.
    QVERIFY(!chain.answerTo(peer, 4000, ack2));
    QVERIFY(!chain.finished());
    chain.stop();
    QVERIFY(chain.finished());
    QVERIFY(!chain.answerTo(peer, 4000, ack3));
    QCOMPARE(chain.acknowledgedCount(), qsizetype(2));
}

QTEST_GUILESS_MAIN(tst_AnswerChain)
#include "tst_AnswerChain.moc"
