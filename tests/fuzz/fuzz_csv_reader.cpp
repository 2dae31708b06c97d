// Arbitrary bytes as a CSV device list: the first line through the header
// check, every further line through the row check against a small model.
// Built objects are freed as the import would free or keep them.

#include "CsvValidator.h"
#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <cstddef>
#include <cstdint>

static void silentMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(silentMessages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MapModel *model = [] {
        auto *m = new MapModel;
        auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
        supply->setUID(0x5001);
        supply->setIPAddress(QHostAddress(QStringLiteral("10.0.0.5")));
        m->addDataSupply(supply);
        return m;
    }();
    static CsvValidator *validator = [] {
        auto *v = new CsvValidator(model);
        QObject::connect(v, &CsvValidator::validLight, [](Light *light, const QString &) { delete light; });
        QObject::connect(v, &CsvValidator::validDataSupply, [](DataSupply *supply, const QString &) { delete supply; });
        QObject::connect(v, &CsvValidator::invalidEntry, [](quint32 row, const QList<QString> &errors) {
            if (row < 2 || errors.isEmpty())
                __builtin_trap();
        });
        return v;
    }();

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QString> lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!validator->setHeaders(lines.first()))
        return 0;
    for (int i = 1; i < lines.size(); ++i)
        validator->validateRow(lines.at(i), i + 1);
    return 0;
}
