#include "ZqDataParser.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTextStream>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

const QString ZqDataParser::STR_NAME_CONST = QStringLiteral("name");
const QString ZqDataParser::STR_ADDRESS_CONST = QStringLiteral("address");
const QString ZqDataParser::STR_SERIAL_CONST = QStringLiteral("serial");
const QString ZqDataParser::STR_PROPERTIES_CONST = QStringLiteral("properties");
const QString ZqDataParser::STR_DESCRIPTION_CONST = QStringLiteral("description");
const QString ZqDataParser::STR_VALUE_CONST = QStringLiteral("value");
const QString ZqDataParser::STR_VALID_VALUES_CONST = QStringLiteral("validValues");
const QString ZqDataParser::STR_TYPE_CONST = QStringLiteral("type");
const QString ZqDataParser::STR_CATEGORY_CONST = QStringLiteral("category");
const QString ZqDataParser::STR_ACCESS_CONST = QStringLiteral("access");
const QString ZqDataParser::STR_STATUS_CONST = QStringLiteral("status");
const QString ZqDataParser::STR_STATUS_DESC_CONST = QStringLiteral("statusDescription");
const QString ZqDataParser::STR_OUTPUT_OPTION_CSV = QStringLiteral("csv");

const QString ZqDataParser::CLI_OPTION_REST_PUBLISH = QStringLiteral("enableRestPublish");
const QString ZqDataParser::CLI_OPTION_NIC = QStringLiteral("nicIpAddress");
const QString ZqDataParser::CLI_OPTION_IP = QStringLiteral("ipAddress");
const QString ZqDataParser::CLI_OPTION_SERIAL = QStringLiteral("serialNumber");
const QString ZqDataParser::CLI_OPTION_PROPERTY_NAME = QStringLiteral("propertyName");
const QString ZqDataParser::CLI_OPTION_PROPERTY_OPCODE = QStringLiteral("opcode");
const QString ZqDataParser::CLI_OPTION_VALUE = QStringLiteral("value");
const QString ZqDataParser::CLI_OPTION_FILENAME = QStringLiteral("fileName");
const QString ZqDataParser::CLI_OPTION_PRINT_FORMAT = QStringLiteral("format");
const QString ZqDataParser::CLI_OPTION_LIGHTDATA_FRAME = QStringLiteral("frame");
const QString ZqDataParser::CLI_OPTION_TRANSLATE_VALUE = QStringLiteral("translate");
const QString ZqDataParser::CLI_OPTION_ALL = QStringLiteral("all");
const QString ZqDataParser::CLI_OPTION_CATEGORY = QStringLiteral("category");
const QString ZqDataParser::CLI_OPTION_SECRET = QStringLiteral("secret");
const QString ZqDataParser::CLI_OPTION_PRIORITY = QStringLiteral("priority");

const char *const ZqDataParser::SECRET_ENVIRONMENT_VARIABLE = "VEXACLI_SECRET";

QString ZqDataParser::deviceToString(const QString &format, const zq_device_t *device)
{
    if (format == STR_OUTPUT_OPTION_CSV)
        return deviceToCSVString(device);
    return deviceToJSONString(device);
}

namespace {

void insertIfNotEmpty(QJsonObject &object, const QString &key, const QString &text)
{
    if (!text.isEmpty())
        object.insert(key, text);
}

QJsonObject propertyToJson(const zq_device_property_t &property)
{
    QJsonObject object;
    insertIfNotEmpty(object, ZqDataParser::STR_NAME_CONST, property.name);
    insertIfNotEmpty(object, ZqDataParser::STR_VALUE_CONST, property.value);
    insertIfNotEmpty(object, ZqDataParser::STR_DESCRIPTION_CONST, property.description);
    insertIfNotEmpty(object, ZqDataParser::STR_TYPE_CONST, property.type);
    insertIfNotEmpty(object, ZqDataParser::STR_CATEGORY_CONST, property.category);
    if (property.access >= 0)
        object.insert(ZqDataParser::STR_ACCESS_CONST, property.access);
    if (!property.validValues.isEmpty()) {
        QJsonArray values;
        for (auto it = property.validValues.cbegin(); it != property.validValues.cend(); ++it)
            values.append(QJsonObject{{it.key(), it.value()}});
        object.insert(ZqDataParser::STR_VALID_VALUES_CONST, values);
    }
    return object;
}

// RFC 4180: a field is quoted only when it holds a separator, a quote or a
// line break; quotes inside are doubled.
QString csvField(const QString &text)
{
    static const QRegularExpression needsQuotes(QStringLiteral("[,\"\r\n]"));
    if (!text.contains(needsQuotes))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString ZqDataParser::deviceToJSONString(const zq_device_t *device)
{
    QJsonObject object;
    insertIfNotEmpty(object, STR_NAME_CONST, device->name);
    insertIfNotEmpty(object, STR_ADDRESS_CONST, device->address);
    insertIfNotEmpty(object, STR_SERIAL_CONST, device->serial);
    insertIfNotEmpty(object, STR_ACCESS_CONST, device->access);
    insertIfNotEmpty(object, STR_TYPE_CONST, device->type);
    object.insert(STR_STATUS_CONST, static_cast<qint64>(device->status));
    object.insert(STR_STATUS_DESC_CONST, device->statusDescription);
    if (!device->properties.isEmpty()) {
        QJsonArray properties;
        for (const zq_device_property_t &property : device->properties)
            properties.append(propertyToJson(property));
        object.insert(STR_PROPERTIES_CONST, properties);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QString ZqDataParser::deviceToCSVString(const zq_device_t *device)
{
    QString line =
        QStringLiteral(" %1, %2, %3").arg(csvField(device->address), csvField(device->serial), csvField(device->name));
    for (const zq_device_property_t &property : device->properties)
        line += QStringLiteral(", %1, %2").arg(csvField(property.name), csvField(property.value));
    return line;
}

zq_device_t ZqDataParser::stringToDevice(const QString &text)
{
    zq_device_t device;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isEmpty())
        return device;
    const QJsonObject object = document.object();
    if (object.isEmpty())
        return device;

    auto readText = [&object](const QString &key, QString &field) {
        if (object.contains(key))
            field = object.value(key).toString();
    };
    readText(STR_NAME_CONST, device.name);
    readText(STR_TYPE_CONST, device.type);
    readText(STR_SERIAL_CONST, device.serial);
    readText(STR_ACCESS_CONST, device.access);
    readText(STR_ADDRESS_CONST, device.address);
    if (object.contains(STR_STATUS_CONST)) {
        const QJsonValue status = object.value(STR_STATUS_CONST);
        const double number = status.isDouble() ? status.toDouble() : -1.0;
        if (number >= 0.0 && number <= 4294967295.0 && std::floor(number) == number)
            device.status = static_cast<quint32>(number);
    }
    readText(STR_STATUS_DESC_CONST, device.statusDescription);
    return device;
}

bool ZqDataParser::checkIsLuminexFromVersionString(const QString &versionString)
{
    if (versionString.size() < 2)
        return false;
    QString text = versionString.simplified();
    text.remove(QLatin1Char('\n'));
    static const QRegularExpression separator(QStringLiteral(".[:]"));
    const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    return parts.first().simplified() == QLatin1String("Luminex");
}

quint32 ZqDataParser::parseUnsigned(const QString &text, bool *ok)
{
    bool parsed = false;
    const qulonglong value = text.trimmed().toULongLong(&parsed, 0);
    const bool fits = parsed && value <= 0xFFFFFFFFull;
    if (ok)
        *ok = fits;
    return fits ? static_cast<quint32>(value) : 0u;
}

bool ZqDataParser::isAddressText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool ZqDataParser::isSerialText(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits.remove(0, 2);
    if (digits.isEmpty())
        return false;
    int significant = 0;
    for (const QChar c : std::as_const(digits)) {
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
            return false;
        if (significant > 0 || c != QLatin1Char('0'))
            ++significant;
    }
    return significant <= 16;
}

bool ZqDataParser::isSerialListText(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &piece : pieces) {
        if (!piece.trimmed().isEmpty() && !isSerialText(piece))
            return false;
    }
    return true;
}

bool ZqDataParser::isFormatWord(const QString &text)
{
    return text == QLatin1String("json") || text == STR_OUTPUT_OPTION_CSV;
}

bool ZqDataParser::isTranslateWord(const QString &text)
{
    return text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
}

bool ZqDataParser::constantTimeEquals(const QString &a, const QString &b)
{
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    const qsizetype length = qMax(left.size(), right.size());
    unsigned difference = static_cast<unsigned>(left.size() ^ right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char x = i < left.size() ? static_cast<unsigned char>(left.at(i)) : 0u;
        const unsigned char y = i < right.size() ? static_cast<unsigned char>(right.at(i)) : 0u;
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("main", text);
}

// The access code may also come from the environment or, with the value "-",
// from the first line of standard input, so it stays out of the process list.
QString resolveSecret(const QString &given)
{
    if (given == QLatin1String("-")) {
        QTextStream in(stdin);
        return in.readLine();
    }
    if (!given.isEmpty())
        return given;
    return qEnvironmentVariable(ZqDataParser::SECRET_ENVIRONMENT_VARIABLE);
}

// Follows the parser's own help text.
const char *const EXIT_STATUS_HELP =
    "\nExit status:\n"
    "  0  the command ran and printed its records (an OFFLINE record is data)\n"
    "  1  not exactly one command word, a word that is no command word, an unknown\n"
    "     option, or no network interface\n"
    "  2  the command refused its arguments before sending anything (an \"[ERROR] \"\n"
    "     line names the reason), among them a missing required option, a malformed\n"
    "     device address or serial number, a --format other than json or csv, a\n"
    "     value that cannot be converted or names nothing (--frame, --category,\n"
    "     --translate, a set or broadcast-mode value), a frame of over 512 values\n"
    "  3  the records could not be published to the asset service\n"
    "  4  the command's own operation failed: a request that could not be sent, a\n"
    "     write not confirmed, a firmware update that failed, a set-opcode write that\n"
    "     could not be sent, a supply that does not answer discover-lights or\n"
    "     discover-ports, a get-opcode read without value, a scanned device whose\n"
    "     reads failed, a controller read that failed, a map file not readable or a\n"
    "     record of it over its bounds, a command whose thread could not be started\n";

[[noreturn]] void showHelp(const QCommandLineParser &parser, int status)
{
    const QByteArray text = parser.helpText().toLocal8Bit() + EXIT_STATUS_HELP;
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    std::exit(status);
}

} // namespace

zq_app_args_t ZqDataParser::parseCliArguments(const QCoreApplication &application,
                                              const QList<QPair<QString, QString>> &commandWords)
{
    zq_app_args_t args;
    args.interactive = false;

    QCommandLineParser parser;
    parser.setApplicationDescription(QString());
    const QCommandLineOption help = parser.addHelpOption();

    for (const auto &word : commandWords)
        parser.addPositionalArgument(word.first, word.second, QString());

    const QCommandLineOption restPublish(CLI_OPTION_REST_PUBLISH);
    const QCommandLineOption nic({QStringLiteral("nic"), CLI_OPTION_NIC}, tr("IP Address of network interface"),
                                 tr("nicIpAddress"));
    const QCommandLineOption ip({QStringLiteral("i"), CLI_OPTION_IP}, tr("IP Address of device"), tr("ipAddress"));
    const QCommandLineOption serial({QStringLiteral("s"), CLI_OPTION_SERIAL}, tr("Serial Number of device in hex"),
                                    tr("serialNumber"));
    const QCommandLineOption property({QStringLiteral("p"), CLI_OPTION_PROPERTY_NAME}, tr("Property name"),
                                      tr("propertyName"));
    const QCommandLineOption opcode({QStringLiteral("o"), CLI_OPTION_PROPERTY_OPCODE},
                                    tr("Token Address or Parameter ID or Opcode"), tr("opcode"));
    const QCommandLineOption value({QStringLiteral("v"), CLI_OPTION_VALUE}, tr("Property value"), tr("value"));
    const QCommandLineOption fileName({QStringLiteral("f"), CLI_OPTION_FILENAME}, tr("File Name"), tr("fileName"));
    const QCommandLineOption frame(CLI_OPTION_LIGHTDATA_FRAME, tr("DMX Frame 512 Bytes [<ch1>,<ch2>,<ch3>, ..<ch512>]"),
                                   tr("frame"));
    const QCommandLineOption format(CLI_OPTION_PRINT_FORMAT, tr("Output Format {json/csv}"), tr("json"));
    const QCommandLineOption translate(CLI_OPTION_TRANSLATE_VALUE, tr("Translate Property Values {on/off}"), tr("on"));
    const QCommandLineOption all(QStringList{QStringLiteral("a"), CLI_OPTION_ALL});
    const QCommandLineOption category(CLI_OPTION_CATEGORY, tr("Category qualifier"), tr("category"));
    const QCommandLineOption secret(CLI_OPTION_SECRET, tr("Secret to enable advanced operations"), tr("secret"));
    const QCommandLineOption priority(CLI_OPTION_PRIORITY, tr("Priority qualifier"), tr("priority"));
    parser.addOptions({restPublish, nic, ip, serial, property, opcode, value, fileName, frame, format, translate, all,
                       category, secret, priority});

    // The help is shown here, with the exit statuses after it; every other
    // outcome of the arguments is the parser's own.
    if (parser.parse(application.arguments()) && parser.isSet(help))
        showHelp(parser, 0);
    parser.process(application);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        showHelp(parser, 1);

    args.interactive = false;
    args.command.commandName = positional.first();
    args.restPublish = parser.isSet(restPublish);
    args.nicIpAddress = parser.value(nic);
    args.command.target.ipAddress = parser.value(ip);
    args.command.target.serialNumber = parser.value(serial);
    args.command.options.propertyName = parser.value(property);
    args.command.options.opcode = parser.value(opcode);
    args.command.options.value = parser.value(value);
    args.command.options.categories = parser.value(category).split(QLatin1Char(','), Qt::KeepEmptyParts);
    args.command.options.categoriesGiven = parser.isSet(category);
    args.command.options.addressGiven = parser.isSet(ip);
    args.command.options.serialGiven = parser.isSet(serial);
    args.command.options.all = parser.isSet(all);
    args.command.options.fileName = parser.value(fileName);
    args.command.options.frame = parser.value(frame);
    args.command.options.translate = parser.value(translate);
    args.command.options.format = parser.value(format);
    args.command.options.secret = resolveSecret(parser.value(secret));
    args.command.options.priority = parser.value(priority);
    return args;
}
