// Types supply addresses and gateways into the Settings page as a user and
// prints what the page made of them, one line each, for
// check_settings_page.py:
//   gateway <text>  ->  gateway <text> <held device form>
//   address <text>  ->  address <text> accepted|refused
#include "PropertyWidget.h"
#include "SettingsPageTestKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>

#include <cstdio>

using namespace SettingsPageTestKit;

namespace {
void retype(PropertyWidget *row, const QString &text)
{
    auto *edit = row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!loadCatalogue())
        return 1;
    Installation net;
    const QString own = QStringLiteral("10.0.0.20");
    DataSupply *supply = net.supply(0x10, own, QStringLiteral("A"), {{"Default Gateway", "0"}});
    supply->setNetworkAdapter(QStringLiteral("10.0.0.1"));
    SettingsPage page;
    page.setMapModel(&net.model);
    page.show();
    page.setActive(true);
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        const QString kind = line.section(QLatin1Char(' '), 0, 0);
        const QString text = line.section(QLatin1Char(' '), 1);
        supply->setIPAddress(QHostAddress(own));
        page.UndoAll();
        page.handleSelectedDevicesChanged({}, {qMakePair(supply->uid(), 0)}, {});
        if (kind == QLatin1String("gateway")) {
            retype(page.dataSupplyPropertyEditors().value(QStringLiteral("Default Gateway")), text);
            std::printf("gateway %s %s\n", qPrintable(text),
                        qPrintable(page.pendingProperties().value(QStringLiteral("Default Gateway"))));
        } else if (kind == QLatin1String("address")) {
            retype(page.dataSupplyHeaderEditors().value(QStringLiteral("IP_ADDRESS")), text);
            std::printf("address %s %s\n", qPrintable(text), page.ApplyAll() ? "accepted" : "refused");
        }
        std::fflush(stdout);
    }
    return 0;
}
