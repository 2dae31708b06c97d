#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Value types shared by the parser, the dispatcher, the executor and the
// commands. Every one is copied by value wherever it is handed on.

// One property of a device record.
struct zq_device_property_t
{
    qint32 access = 0;
    QString name;
    QString value;
    QString description;
    QString type;
    QString category;
    QMap<QString, QString> validValues;
};

// One device as a command reports it.
struct zq_device_t
{
    quint32 status = 0;
    QString name;
    QString address;
    QString serial;
    QString access;
    QString type;
    QString statusDescription;
    QList<zq_device_property_t> properties;
};

// The device a command addresses.
struct zq_args_record_t
{
    QString name;
    QString ipAddress;
    QString serialNumber;
    QMap<QString, QString> properties;
};

// The remaining option values of one command.
struct zq_command_options_t
{
    QString propertyName;
    QString value;
    // Without --category one empty name: every category.
    QStringList categories;
    bool categoriesGiven = false;
    // Whether -i and -s were given at all (an empty value given is not the
    // same as the option left out).
    bool addressGiven = false;
    bool serialGiven = false;
    bool all = false;
    QString opcode;
    QString fileName;
    QString frame;
    QByteArray data;
    QString translate;
    QString format;
    QString secret;
    QString priority;
};

// One command with its arguments.
struct zq_command_t
{
    QString commandName;
    zq_args_record_t target;
    zq_command_options_t options;
};

// The parsed command line.
struct zq_app_args_t
{
    bool interactive = false;
    bool restPublish = false;
    QString nicIpAddress;
    zq_command_t command;
};

Q_DECLARE_METATYPE(zq_command_t)
