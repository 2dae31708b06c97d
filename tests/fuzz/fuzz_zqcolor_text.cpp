// Arbitrary bytes into the colour value's readers: setNamedColor of the bytes
// as UTF-8 and as Latin-1 text, and the data-stream reader. A text colour must
// write a text that reads back equal, and a streamed colour must stream back
// to the same bytes.

#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QDataStream>
#include <QIODevice>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

bool carriesNaN(const ZQColor &c)
{
    return c.spec() == ZQColor::Yxy && (std::isnan(c.getY()) || std::isnan(c.getx()) || std::isnan(c.gety()));
}

void checkText(const QString &text)
{
    ZQColor c;
    c.setNamedColor(text);
    if (!c.isValid())
        return;
    // The written form keeps 16-bit values exactly; Yxy keeps six decimals.
    const ZQColor back(c.aName());
    if (c.spec() != ZQColor::Yxy && !(back == c))
        __builtin_trap();
    volatile auto sink = c.name().size() + c.nameFull8().size() + c.toHsv16().hue16();
    (void)sink;
}

void checkStream(const QByteArray &bytes)
{
    QDataStream in(bytes);
    ZQColor c;
    in >> c;
    if (in.status() != QDataStream::Ok || !c.isValid())
        return;
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << c;
    }
    QDataStream reread(again);
    ZQColor back;
    reread >> back;
    if (!carriesNaN(c) && !(back == c))
        __builtin_trap();
    volatile auto sink = c.aName().size() + c.toRgb16().red16();
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    TristimulusFactory::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkText(QString::fromUtf8(bytes));
    checkText(QString::fromLatin1(bytes));
    checkStream(bytes);
    return 0;
}
