// Writes the white picker's images to PNG for review: the canvas (screen)
// image, the lookup image and the black-body strip (stretched to 60 rows).
// With --gamut it also renders the gamut image from the colour value's own
// conversion (white where not displayable), for comparison with RGBGamut.png.
#include "ColorScreenRepresentation.h"
#include "TristimulusFactory.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const bool gamut = argc == 3 && QByteArray(argv[2]) == "--gamut";
    if (argc != 2 && !gamut) {
        err << "usage: colorscreen_render <output folder> [--gamut]\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    TristimulusFactory::getInstance();
    QElapsedTimer timer;
    timer.start();
    ColorScreenRepresentation *rep = ColorScreenRepresentation::instance();
    err << "built in " << timer.elapsed() << " ms on " << QGuiApplication::platformName() << "\n";
    const QImage strip = rep->getBBCStrip()->scaled(rep->getBBCStrip()->width(), 60);
    const struct
    {
        const QImage *image;
        const char *name;
    } files[] = {
        {rep->getImage(), "screen.png"}, {rep->getLookupImage(), "lookup.png"}, {&strip, "blackbody-strip.png"}};
    for (const auto &f : files) {
        const QString path = out.filePath(QLatin1String(f.name));
        if (!f.image->save(path, "PNG")) {
            err << "could not write " << path << "\n";
            return 1;
        }
        err << path << " " << f.image->width() << "x" << f.image->height() << "\n";
    }
    if (gamut) {
        const QString path = out.filePath(QStringLiteral("sRGBGamut-colorvalue.png"));
        if (!rep->createAndSaveGamutImage(path)) {
            err << "could not write " << path << "\n";
            return 1;
        }
        err << path << "\n";
    }
    return 0;
}
