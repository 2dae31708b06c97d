// Answers the duration checker: one JSON request per line on standard input,
// one JSON answer per line on standard output.
//   {"parse": text}   -> {"seconds": n, "ok": bool, "acceptable": bool}
//   {"format": n}     -> {"text": text}
// "acceptable" is the field validator's verdict on the whole text.

#include "EffectTimeEditWidget.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QValidator>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    EffectTimeEditWidget edit(nullptr, 1);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        QJsonObject answer;
        if (request.contains(QLatin1String("parse"))) {
            QString text = request.value(QLatin1String("parse")).toString();
            bool ok = false;
            answer.insert(QLatin1String("seconds"), EffectTimeEditWidget::parseTimeString(text, ok));
            answer.insert(QLatin1String("ok"), ok);
            int pos = 0;
            answer.insert(QLatin1String("acceptable"), edit.validator()->validate(text, pos) == QValidator::Acceptable);
        } else {
            const int seconds = request.value(QLatin1String("format")).toInt();
            answer.insert(QLatin1String("text"), EffectTimeEditWidget::secondsToString(seconds));
        }
        std::fputs(QJsonDocument(answer).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
