// A keypad port already taken: the error box and exit status 1. The program
// really ends, so the keypad client starts in a child run of this test.

#include "KeypadDouble.h"

#include "Comm.h"
#include "DialogAnswers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include <cstdio>

namespace {

constexpr char ChildVariable[] = "NET_KEYPADBIND_CHILD";

// The child: starts the keypad client with the boxes answered through the
// dialog seam, each written to standard output as one JSON line.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DialogSeam::routeNoticeBoxes();
    DialogAnswers answers(DialogAnswers::Messages);
    answers.onMessage = [](const DialogSeam::MessageBox &box) {
        const QJsonObject line{
            {"icon", int(box.icon)}, {"title", box.title}, {"text", box.text}, {"buttons", int(box.buttons)}};
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        return QMessageBox::Ok;
    };
    Comm::Instance();
    return 0;
}

} // namespace

class net_KeypadBind : public QObject
{
    Q_OBJECT

private slots:
    void portTaken();
};

void net_KeypadBind::portTaken()
{
    QVERIFY2(KeypadDouble::inTestNetwork(), "run inside tests/testnet/run-in-testnet.sh");
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::Any, 6041));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    const QJsonObject box = QJsonDocument::fromJson(lines.first()).object();
    QCOMPARE(box.value("icon").toInt(), int(QMessageBox::Critical));
    QCOMPARE(box.value("title").toString(), QStringLiteral("Error"));
    QCOMPARE(box.value("text").toString(),
             QStringLiteral("Failed to bind to port 6041. Close any application that may be "
                            "using this port and restart this program."));
    QCOMPARE(box.value("buttons").toInt(), int(QMessageBox::Ok));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    net_KeypadBind test;
    return QTest::qExec(&test, argc, argv);
}

#include "net_keypadbind.moc"
