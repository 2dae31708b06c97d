// Answers the property-row checker: one JSON request per line on standard
// input, one JSON answer per line on standard output.
//   {"patterns": true}                 -> {"address": text, "name": text}
//   {"type": "address"|"name"|"none", "loaded": text, "keys": text}
//       types the keys at the end of a line-edit row with that validator
//       (the address row's, the name row's or none)
//                                      -> {"text": text, "reports": [text...], "maxLength": n, "invalid": bool}
//   {"datetime": text, "steps": n}     -> {"value": text, "blank": bool, "reports": [text...]}
//       loads the text into a date-time row, then presses Up n times (or
//       Down once when Up changed nothing)
#include "PropertyDateTime.h"
#include "PropertyLineEdit.h"
#include "dictionary/UtilitiesConstants.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QJsonArray reportsOf(const QSignalSpy &spy)
{
    QJsonArray reports;
    for (const QList<QVariant> &report : spy)
        reports.append(report.at(1).toString());
    return reports;
}

QJsonObject typeInto(const QJsonObject &request)
{
    PropertyLineEdit row;
    row.setLabel(QStringLiteral("Name"));
    const QString type = request.value(QLatin1String("type")).toString();
    if (type == QLatin1String("address"))
        row.addAddressValidator();
    else if (type == QLatin1String("name"))
        row.addValidator(NAME_REGEX);
    row.setValue(request.value(QLatin1String("loaded")).toString());
    row.show();
    auto *edit = row.findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
    edit->setCursorPosition(edit->text().size());
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QTest::keyClicks(edit, request.value(QLatin1String("keys")).toString());
    QJsonObject answer;
    answer.insert(QLatin1String("text"), edit->text());
    answer.insert(QLatin1String("reports"), reportsOf(modified));
    answer.insert(QLatin1String("maxLength"), edit->maxLength());
    answer.insert(QLatin1String("invalid"), edit->property("invalid").toBool());
    return answer;
}

QJsonObject stepDateTime(const QJsonObject &request)
{
    PropertyDateTime row;
    row.setLabel(QStringLiteral("Production Date"));
    row.setValue(request.value(QLatin1String("datetime")).toString());
    row.show();
    auto *edit = row.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeProperty"));
    QJsonObject answer;
    answer.insert(QLatin1String("blank"), edit->text().trimmed().isEmpty());
    answer.insert(QLatin1String("value"), edit->dateTime().toString(Qt::TextDate));
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    const int steps = request.value(QLatin1String("steps")).toInt();
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(edit, Qt::Key_Up);
    if (modified.isEmpty()) // the section was at its top (day 31, December)
        QTest::keyClick(edit, Qt::Key_Down);
    answer.insert(QLatin1String("reports"), reportsOf(modified));
    return answer;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        QJsonObject answer;
        if (request.contains(QLatin1String("patterns"))) {
            answer.insert(QLatin1String("address"), IP_ADDRESS_REGEX.pattern());
            answer.insert(QLatin1String("name"), NAME_REGEX.pattern());
        } else if (request.contains(QLatin1String("datetime"))) {
            answer = stepDateTime(request);
        } else {
            answer = typeInto(request);
        }
        std::fputs(QJsonDocument(answer).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}
