// Drives the colour value for the Python checkers: one JSON request per line
// on standard input, one JSON answer per line on standard output. Every answer
// carries the colour's stream form in both byte orders, its text form and the
// warnings logged while it was made.
//
// Requests ("op"):
//   parse  {text, flag}: a colour with the given flag reads the text
//   rgb16  {r, g, b, a, profile, flag}
//   hsv16  {h, s, v, a}
//   yxy    {Y, x, y, a, configuration, profile, flag}
//   nch    {values, configuration, profile, flag, render}
//   read   {hex, order}: a colour read from stream bytes ("be" or "le")
//   tohsv  {r, g, b}: toHsv16 of a 16-bit RGB colour
//   torgb  {h, s, v}: toRgb16 of setHsvF(h, s, v); "source" is the HSV colour

#include "ZQColor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QStringList s_warnings;

void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        s_warnings.append(message);
}

QString streamHex(const ZQColor &c, QDataStream::ByteOrder order)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(order);
    out << c;
    return QString::fromLatin1(bytes.toHex());
}

QJsonObject describe(const ZQColor &c)
{
    QJsonObject o;
    o["valid"] = c.isValid();
    o["aName"] = c.aName();
    o["stream_be"] = streamHex(c, QDataStream::BigEndian);
    o["stream_le"] = streamHex(c, QDataStream::LittleEndian);
    bool roundTrip = true;
    for (auto order : {QDataStream::BigEndian, QDataStream::LittleEndian}) {
        QByteArray bytes = QByteArray::fromHex(streamHex(c, order).toLatin1());
        QDataStream in(bytes);
        in.setByteOrder(order);
        ZQColor back(Qt::white);
        in >> back;
        roundTrip = roundTrip && in.status() == QDataStream::Ok && (c.isValid() ? back == c : !back.isValid());
    }
    o["roundtrip"] = roundTrip;
    return o;
}

ColorUtils::ChannelConfiguration configuration(const QJsonObject &r)
{
    return ColorUtils::ChannelConfiguration(r["configuration"].toInt());
}

ColorUtils::TintlockProfileID profile(const QJsonObject &r)
{
    return ColorUtils::TintlockProfileID(r["profile"].toInt());
}

unsigned u(const QJsonObject &r, const char *key)
{
    return unsigned(r[key].toInteger());
}

QJsonObject answer(const QJsonObject &r)
{
    const QString op = r["op"].toString();
    QJsonObject o;
    if (op == "parse") {
        ZQColor c(Qt::black);
        c.setTintlockEnabled(r["flag"].toBool());
        c.setNamedColor(r["text"].toString());
        o = describe(c);
    } else if (op == "rgb16") {
        ZQColor c(u(r, "r"), u(r, "g"), u(r, "b"), u(r, "a"));
        c.setTintlockProfileId(profile(r));
        c.setTintlockEnabled(r["flag"].toBool());
        o = describe(c);
    } else if (op == "hsv16") {
        ZQColor c;
        c.setHsv16(r["h"].toInt(), u(r, "s"), u(r, "v"), u(r, "a"));
        o = describe(c);
    } else if (op == "yxy") {
        ZQColor c;
        c.setChannelConfiguration(configuration(r));
        c.setYxy16(r["Y"].toDouble(), r["x"].toDouble(), r["y"].toDouble(), u(r, "a"), profile(r));
        c.setTintlockEnabled(r["flag"].toBool());
        o = describe(c);
    } else if (op == "nch") {
        QList<unsigned> values;
        for (const QJsonValue &v : r["values"].toArray())
            values.append(unsigned(v.toInteger()));
        ZQColor c = ZQColor::fromNChannel16(values, configuration(r), profile(r), r["flag"].toBool());
        c.setRenderType(u(r, "render"));
        o = describe(c);
    } else if (op == "read") {
        QByteArray bytes = QByteArray::fromHex(r["hex"].toString().toLatin1());
        QDataStream in(bytes);
        in.setByteOrder(r["order"].toString() == "le" ? QDataStream::LittleEndian : QDataStream::BigEndian);
        ZQColor c(Qt::white);
        in >> c;
        o = describe(c);
        o["status"] = int(in.status());
    } else if (op == "tohsv") {
        const ZQColor c(u(r, "r"), u(r, "g"), u(r, "b"), 65535u);
        o = describe(c.toHsv16());
    } else if (op == "torgb") {
        ZQColor c;
        c.setHsvF(r["h"].toDouble(), r["s"].toDouble(), r["v"].toDouble(), 1.0);
        o = describe(c.toRgb16());
        o["source"] = describe(c);
    } else {
        o["error"] = "unknown op";
    }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(collect);
    std::string line;
    while (std::getline(std::cin, line)) {
        s_warnings.clear();
        const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        QJsonObject o = answer(request);
        o["warnings"] = QJsonArray::fromStringList(s_warnings);
        const QByteArray out = QJsonDocument(o).toJson(QJsonDocument::Compact);
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    return 0;
}
