// Colour library costs on one core, offscreen, with the thumbnail generator
// installed as the main window does. Each figure is the median of 5 runs,
// printed beside its goal with the ratio goal / figure (above 1 meets it):
//   import:  loadUserColors of a ".zqcolors" export file of n colours, all
//            named "Color" (the worst case of unique naming), into one new
//            user list, the save of the user file at its end included
//   save:    saveUserColors of a user file holding 10 000 colours
//   get:     ZQColorLibrary::get of uid references (uid followed by the
//            colour text), spread over the 10 000 colours, in lookups/s
// The user file goes to a temporary folder (XDG_DATA_HOME).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_colorlibrary

#include "ColorThumbnail.h"
#include "HC3ProjectHelper.h"
#include "ZQColorLibrary.h"

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

double medianMs(const std::function<void()> &prepare, const std::function<void()> &op)
{
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        prepare();
        const auto start = Clock::now();
        op();
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[2];
}

void freshLibrary()
{
    QFile::remove(ZQColorLibrary::userColorsFilePath());
    ZQColorLibrary::cleanup();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ZQColorLibrary *lib = ZQColorLibrary::Instance();
    lib->setThumbnailGenerator(&ZQColorPickerLib::ColorThumbnail::iconFromColor);
    lib->setUserNotifier([](const QString &, const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    lib->loadUserColors(QString());
}

QString writeExport(const QString &dir, int count)
{
    QDomDocument doc;
    QStringList uids, names, values, presets, ids;
    for (int i = 0; i < count; ++i) {
        uids << QString();
        names << QStringLiteral("Color");
        values << ZQColor::fromRgb8(i % 256, (i / 256) % 256, 128).aName();
        presets << QString();
        ids << QStringLiteral("ID%1").arg(i);
    }
    bool ok = false;
    QDomElement element = HC3ProjectHelper::createElement(doc, &ok, uids, names, values, presets, ids);
    element.setAttribute(QStringLiteral("name"), QStringLiteral("Imported"));
    element.setAttribute(QStringLiteral("isUserLibrary"), 1);
    doc.appendChild(element);
    const QString path = dir + QStringLiteral("/colors%1.zqcolors").arg(count);
    if (!ZQColorLibrary::writeDocument(doc, path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return path;
}

void print(const char *what, double figure, const char *unit, double goal, bool lowerIsBetter)
{
    const double ratio = lowerIsBetter ? goal / figure : figure / goal;
    std::printf("%-34s %12.1f %-9s goal %10.0f %-9s ratio %6.2f %s\n", what, figure, unit, goal, unit, ratio,
                ratio >= 1.0 ? "" : "(misses goal)");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toLocal8Bit());
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    for (const int count : {1000, 10000}) {
        const QString file = writeExport(dir.path(), count);
        const double ms = medianMs(freshLibrary, [&file] { ZQColorLibrary::Instance()->loadUserColors(file); });
        const QModelIndex list = ZQColorLibrary::Instance()->getIndexOfListId(QStringLiteral("Imported"));
        if (ZQColorLibrary::Instance()->rowCount(list) != count)
            std::fprintf(stderr, "import of %d gave %d rows\n", count, ZQColorLibrary::Instance()->rowCount(list));
        char label[64];
        std::snprintf(label, sizeof label, "import %d colours", count);
        print(label, ms, "ms", count == 10000 ? 1000 : 100, true);
    }

    // The library now holds the 10 000 imported colours in a user list.
    ZQColorLibrary *lib = ZQColorLibrary::Instance();
    const double saveMs = medianMs([] {}, [lib] { lib->saveUserColors(); });
    print("save user file of 10000 colours", saveMs, "ms", 200, true);
    QFile saved(ZQColorLibrary::userColorsFilePath());
    std::printf("%-34s %12lld bytes\n", "user file size", static_cast<long long>(saved.size()));

    QStringList references;
    const QModelIndex list = lib->getIndexOfListId(QStringLiteral("Imported"));
    for (int row = 0; row < lib->rowCount(list); ++row) {
        const QModelIndex idx = lib->index(row, 0, list);
        references << idx.data(ZQColorLibrary::UidRole).toString()
                + idx.data(ZQColorLibrary::ColorRole).value<ZQColor>().aName();
    }
    constexpr int lookups = 2000000;
    unsigned sink = 0;
    const double getMs = medianMs(
        [] {},
        [&] {
            for (int i = 0; i < lookups; ++i)
                sink += unsigned(lib->get(references.at(qsizetype((qint64(i) * 7919) % references.size()))).alpha8());
        });
    print("get of uid references", lookups / (getMs / 1000.0), "per s", 1e6, false);
    if (sink == 0)
        std::printf("(no colours)\n");
    return 0;
}
