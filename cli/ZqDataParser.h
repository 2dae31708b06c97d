#pragma once

#include "ZqTypes.h"

#include <QList>
#include <QPair>
#include <QString>

class QCoreApplication;

// Text forms of device records (indented JSON, one CSV line), the JSON reader,
// the command-line parser and the small text helpers the commands share.
class ZqDataParser
{
public:
    static const QString STR_NAME_CONST;
    static const QString STR_ADDRESS_CONST;
    static const QString STR_SERIAL_CONST;
    static const QString STR_PROPERTIES_CONST;
    static const QString STR_DESCRIPTION_CONST;
    static const QString STR_VALUE_CONST;
    static const QString STR_VALID_VALUES_CONST;
    static const QString STR_TYPE_CONST;
    static const QString STR_CATEGORY_CONST;
    static const QString STR_ACCESS_CONST;
    static const QString STR_STATUS_CONST;
    static const QString STR_STATUS_DESC_CONST;
    static const QString STR_OUTPUT_OPTION_CSV;

    static const QString CLI_OPTION_REST_PUBLISH;
    static const QString CLI_OPTION_NIC;
    static const QString CLI_OPTION_IP;
    static const QString CLI_OPTION_SERIAL;
    static const QString CLI_OPTION_PROPERTY_NAME;
    static const QString CLI_OPTION_PROPERTY_OPCODE;
    static const QString CLI_OPTION_VALUE;
    static const QString CLI_OPTION_FILENAME;
    static const QString CLI_OPTION_PRINT_FORMAT;
    static const QString CLI_OPTION_LIGHTDATA_FRAME;
    static const QString CLI_OPTION_TRANSLATE_VALUE;
    static const QString CLI_OPTION_ALL;
    static const QString CLI_OPTION_CATEGORY;
    static const QString CLI_OPTION_SECRET;
    static const QString CLI_OPTION_PRIORITY;

    // Environment variable that may carry the set-opcode access code, so that
    // it need not appear in the process list.
    static const char *const SECRET_ENVIRONMENT_VARIABLE;

    static QString deviceToString(const QString &format, const zq_device_t *device);
    static QString deviceToJSONString(const zq_device_t *device);
    static QString deviceToCSVString(const zq_device_t *device);
    static zq_device_t stringToDevice(const QString &text);
    static bool checkIsLuminexFromVersionString(const QString &versionString);

    // Parses the program's arguments; ends the process on a usage error. The
    // help lists the command words with their help texts, in order.
    static zq_app_args_t parseCliArguments(const QCoreApplication &application,
                                           const QList<QPair<QString, QString>> &commandWords);

    // An unsigned number with automatic base detection ("0x" hexadecimal, a
    // leading "0" octal, otherwise decimal), surrounding blanks ignored.
    // `ok` is false when the text does not parse or does not fit 32 bits;
    // the result is then 0.
    static quint32 parseUnsigned(const QString &text, bool *ok = nullptr);

    // Forms of option values that a command checks before it sends anything:
    // a device address is four dotted numbers of 0 to 255; a serial number is
    // hexadecimal digits (up to 64 bits), optionally after "0x", blanks around
    // it ignored; a list of serials is split at commas, empty pieces allowed;
    // the output formats are "json" and "csv".
    static bool isAddressText(const QString &text);
    static bool isSerialText(const QString &text);
    static bool isSerialListText(const QString &text);
    static bool isFormatWord(const QString &text);
    // The --translate words "on" and "off", in any letter case.
    static bool isTranslateWord(const QString &text);

    // Compares two texts in time that depends only on their lengths.
    static bool constantTimeEquals(const QString &a, const QString &b);

private:
    ZqDataParser() = delete;
};
