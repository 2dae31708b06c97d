// Answers the target-fixture conversion for the Python model, one request a
// line on standard input, one answer a line on standard output:
//   sets                                   -> one JSON object per profile and flag
//   fwd <dmx> <16bit> <curve>              -> dimming value
//   inv <dimming> <16bit> <curve>          -> DMX value
//   solve <profile> <flag> <x> <y>         -> channel levels
//   chameleon <sp> <sf> <tp> <tf> <x> <y>  -> x y
//   calc <v,v,..> <sp> <sf> <s16> <scurve> <scount> <tp> <tf> <t16> <tcurve> <tcount>
//                                          -> target DMX values
#include "ColorConversion.h"
#include "ColorUtils.h"
#include "Tristimulus.h"
#include "TristimulusFactory.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

// 17 significant digits are enough to restore the same double when read back, so the model
// compares exact values; 0.1 is written as 0.10000000000000001.
QString number(double v)
{
    return QString::number(v, 'g', 17);
}

// Used both for plain answers and inside the JSON arrays of "sets". An empty list gives an empty
// string, which leaves a valid empty array there.
QString joined(const QList<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << number(v);
    return parts.join(QLatin1Char(','));
}

} // namespace

// Reads requests until standard input closes and keeps no state between them. The first word
// selects the operation and the word count must match it exactly, except for "sets", which ignores
// further words. A request that fits no branch is answered with "error", so the caller stays in
// step.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TristimulusFactory::getInstance();
    QTextStream in(stdin), out(stdout);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A blank line gets no answer at all, so a caller must not wait for one.
        if (f.isEmpty())
            continue;
        const QString &op = f[0];
        if (op == QLatin1String("sets")) {
            // Writes ProfileCount x 2 lines followed by "end", which tells the reader where this
            // only multi-line answer stops.
            for (int id = 0; id < ColorUtils::ProfileCount; ++id) {
                const auto profile = ColorUtils::TintlockProfileID(id);
                const auto config = ColorUtils::nChannelConfigurationForTintlockProfileID(profile);
                for (int flag = 0; flag <= 1; ++flag) {
                    const Tristimulus *set = ColorConversion::getGamut(quint64(id), flag != 0);
                    // The JSON is put together by hand, one object per line. "whiteOnly" is the
                    // negation of profileValidForConversion().
                    out << "{\"profile\":" << id << ",\"flag\":" << flag
                        << ",\"configCount\":" << ColorUtils::configChannelCount(config)
                        << ",\"whiteOnly\":" << (ColorConversion::profileValidForConversion(profile) ? "false" : "true")
                        << ",\"channels\":" << set->numChannels() << ",\"X\":[" << joined(set->getX()) << "],\"Y\":["
                        << joined(set->getY()) << "],\"Z\":[" << joined(set->getZ()) << "]}\n";
                }
            }
            out << "end\n";
        } else if (op == QLatin1String("fwd") && f.size() == 4) {
            // Text that is not a number converts to 0 and is not reported. The cast keeps the low
            // 16 bits, so 65537 is treated as 1.
            out << ColorConversion::getDimmingValueFromDMX(quint16(f[1].toUInt()), f[2].toInt(), f[3].toInt(), false)
                << "\n";
        } else if (op == QLatin1String("inv") && f.size() == 4) {
            out << ColorConversion::getDMXFromDimmingValue(quint16(f[1].toUInt()), f[2].toInt(), f[3].toInt()) << "\n";
        } else if (op == QLatin1String("solve") && f.size() == 5) {
            out << joined(ColorConversion::solveChannelLevels(f[1].toULongLong(), f[2].toInt() != 0,
                                                              QPointF(f[3].toDouble(), f[4].toDouble()), true))
                << "\n";
        } else if (op == QLatin1String("chameleon") && f.size() == 7) {
            const QPointF p =
                ColorConversion::applyChameleonAlgorithm(f[1].toULongLong(), f[2].toInt() != 0, f[3].toULongLong(),
                                                         f[4].toInt() != 0, QPointF(f[5].toDouble(), f[6].toDouble()));
            out << number(p.x()) << " " << number(p.y()) << "\n";
        } else if (op == QLatin1String("calc") && f.size() == 12) {
            // The source values form a single comma-separated word, so the count of 12 words holds
            // however many channels there are. The two channel counts are cut to 8 bits, which
            // turns 256 into 0.
            ColorConversion::DmxList values;
            for (const QString &v : f[1].split(QLatin1Char(',')))
                values << quint16(v.toUInt());
            const auto result = ColorConversion::tintlock3Calculation(
                values, f[2].toULongLong(), f[3].toInt() != 0, f[4].toInt(), f[5].toInt(), quint8(f[6].toUInt()),
                f[7].toULongLong(), f[8].toInt() != 0, f[9].toInt(), f[10].toInt(), quint8(f[11].toUInt()), true, true);
            QStringList parts;
            for (quint16 v : result)
                parts << QString::number(v);
            out << parts.join(QLatin1Char(',')) << "\n";
        } else {
            out << "error\n";
        }
        // Output to a pipe is buffered, so a caller that waits for each answer before sending the
        // next request would hang without this.
        out.flush();
    }
    return 0;
}
