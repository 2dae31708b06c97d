// Renders the property rows to PNG files in the folder given, with the
// program's fonts and style sheet: every row kind clean and modified, the
// "--" states of differing devices, the keypad network-mode row in both
// modes and for keypads of differing modes, and the show-button row in
// button modes 1 and 2.
//   settings_render <output folder>
#include "PropertyButton.h"
#include "PropertyCheckBox.h"
#include "PropertyComboBox.h"
#include "PropertyDateTime.h"
#include "PropertyFixtureType.h"
#include "PropertyKeystraButtons.h"
#include "PropertyLineEdit.h"
#include "PropertyNetworkMode.h"
#include "PropertySpinBox.h"
#include "PropertyText.h"
#include "StartupResources.h"
#include "SystemConfiguration.h"
#include "dictionary/UtilitiesConstants.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// A settings-page-like column of rows on the page background.
class Sheet : public QWidget
{
public:
    Sheet()
    {
        setObjectName(QStringLiteral("renderSheet"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("QWidget#renderSheet { background-color: #F5F5F5; }"));
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(12, 12, 12, 12);
        m_layout->setSpacing(6);
        resize(860, 10);
    }
    template <class T>
    T *add(T *row)
    {
        m_layout->addWidget(row);
        return row;
    }

private:
    QVBoxLayout *m_layout;
};

struct Rows
{
    PropertyLineEdit *name;
    PropertySpinBox *address;
    PropertySpinBox *intensity;
    PropertyComboBox *power;
    PropertyCheckBox *blinkscan;
    PropertyDateTime *produced;
    PropertyFixtureType *profile;
    PropertyText *serial;
    PropertyButton *openFile;
};

Rows fill(Sheet &sheet)
{
    Rows rows{};
    rows.name = sheet.add(new PropertyLineEdit);
    rows.name->setLabel(QStringLiteral("Name"));
    rows.name->addValidator(NAME_REGEX);
    rows.name->setValue(QStringLiteral("Lobby north"));
    rows.address = sheet.add(new PropertySpinBox);
    rows.address->setLabel(QStringLiteral("DMX Address"));
    rows.address->setRange(1, 512, false);
    rows.address->setValue(17);
    rows.intensity = sheet.add(new PropertySpinBox);
    rows.intensity->setLabel(QStringLiteral("Global Scale Factor"));
    rows.intensity->setRange(1, 255, true);
    rows.intensity->setValue(128);
    rows.power = sheet.add(new PropertyComboBox);
    rows.power->setLabel(QStringLiteral("Power Mode"));
    rows.power->setItemList({QStringLiteral("Off"), QStringLiteral("On")});
    rows.power->addInvalidSelection(QStringLiteral("--"));
    rows.power->setValue(QStringLiteral("On"));
    rows.blinkscan = sheet.add(new PropertyCheckBox);
    rows.blinkscan->setLabel(QStringLiteral("Powerup Blinkscan"));
    rows.blinkscan->setValue(QStringLiteral("1"));
    rows.produced = sheet.add(new PropertyDateTime);
    rows.produced->setLabel(QStringLiteral("Production Date"));
    rows.produced->setValue(QStringLiteral("Wed May 20 03:40:13 1998"));
    rows.profile = sheet.add(new PropertyFixtureType);
    rows.profile->setPropertyName(QStringLiteral("Keystra Tintlock Profile"));
    rows.profile->setValue(QStringLiteral("7"));
    rows.serial = sheet.add(new PropertyText);
    rows.serial->setLabel(QStringLiteral("Serial Number"));
    rows.serial->setValue(QStringLiteral("0x00A1B2C3"));
    rows.openFile = sheet.add(new PropertyButton);
    rows.openFile->setButtonID(0);
    rows.openFile->setLabel(QStringLiteral("Open Configuration File"));
    rows.openFile->setButtonLabel(QStringLiteral("Open"));
    return rows;
}

bool save(QWidget *widget, const QDir &out, const QString &name)
{
    widget->adjustSize();
    widget->show();
    QApplication::processEvents();
    const bool ok = widget->grab().save(out.filePath(name));
    std::printf("%s %s\n", qPrintable(name), ok ? "written" : "FAILED");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupResources::loadFonts();
    StartupResources::applyStyleSheet(app);
    app.setFont(QFont(QStringLiteral("Open Sans"), 10));
    const QDir out(app.arguments().value(1, QStringLiteral(".")));
    if (!QDir().mkpath(out.path()))
        return 1;
    bool ok = true;
    SystemConfiguration *keypad = SystemConfiguration::Instance();
    keypad->setDMXUnicastIpAddress(QStringLiteral("10.77.1.9"), false);
    keypad->setButtonMode(1, false);

    {
        Sheet clean;
        fill(clean);
        clean.add(new PropertyText)->setLabel(QStringLiteral("MAC Address"));
        ok = save(&clean, out, QStringLiteral("rows-clean.png")) && ok;
    }
    {
        Sheet modified;
        Rows rows = fill(modified);
        // An address row holding a part above 255: kept as typed, drawn invalid.
        auto *gateway = modified.add(new PropertyLineEdit);
        gateway->setLabel(QStringLiteral("Default Gateway"));
        gateway->addAddressValidator();
        gateway->setValue(QStringLiteral("198.51.100.1"));
        modified.show();
        auto *gatewayEdit = gateway->findChild<QLineEdit *>();
        gatewayEdit->selectAll();
        QTest::keyClicks(gatewayEdit, QStringLiteral("198.51.100.300"));
        QTest::keyClicks(rows.name->findChild<QLineEdit *>(), QStringLiteral(" 2"));
        QTest::keyClick(rows.address->findChild<QSpinBox *>(), Qt::Key_Up);
        QTest::keyClick(rows.intensity->findChild<QSpinBox *>(), Qt::Key_Up);
        rows.power->findChild<QComboBox *>()->setCurrentIndex(1);
        rows.blinkscan->findChild<QCheckBox *>()->click();
        QTest::keyClick(rows.produced->findChild<QDateTimeEdit *>(), Qt::Key_Up);
        rows.profile->findChild<QComboBox *>()->setCurrentIndex(3);
        ok = save(&modified, out, QStringLiteral("rows-modified.png")) && ok;
    }
    {
        Sheet differ;
        Rows rows = fill(differ);
        rows.name->setValue(QStringLiteral("--"));
        rows.address->setValue(QStringLiteral("--"));
        rows.intensity->setValue(QStringLiteral("--"));
        rows.power->setValue(QStringLiteral("--"));
        rows.blinkscan->setValue(QStringLiteral("--"));
        rows.produced->setValue(QStringLiteral("--"));
        rows.serial->setValue(QStringLiteral("Not read yet"));
        rows.serial->setPlaceholder(true);
        auto *readOnly = differ.add(new PropertySpinBox);
        readOnly->setLabel(QStringLiteral("Current Node Count"));
        readOnly->setRange(0, 170, false);
        readOnly->setValue(42);
        readOnly->setReadOnly(true);
        ok = save(&differ, out, QStringLiteral("rows-differing-and-read-only.png")) && ok;
    }
    {
        Sheet network;
        auto *broadcast = network.add(new PropertyNetworkMode);
        broadcast->setLabel(QStringLiteral("Network Mode"));
        broadcast->setValue(QStringLiteral("Broadcast"));
        auto *unicast = network.add(new PropertyNetworkMode);
        unicast->setLabel(QStringLiteral("Network Mode"));
        unicast->setValue(QStringLiteral("Unicast"));
        auto *edited = network.add(new PropertyNetworkMode);
        edited->setLabel(QStringLiteral("Network Mode"));
        edited->setValue(QStringLiteral("Broadcast"));
        auto *differing = network.add(new PropertyNetworkMode);
        differing->setLabel(QStringLiteral("Network Mode"));
        differing->setValue(QStringLiteral("--"));
        network.show();
        edited->findChild<QRadioButton *>(QStringLiteral("radioButtonUnicast"))->click();
        QTest::keyClicks(edited->findChild<QLineEdit *>(), QStringLiteral("0"));
        ok = save(&network, out, QStringLiteral("network-mode.png")) && ok;
    }
    for (int mode : {1, 2}) {
        keypad->setButtonMode(mode, false);
        for (int key = 1; key <= 6; ++key)
            keypad->setButtonEnabledState(key, key != 2 && key != 6, false);
        Sheet buttons;
        auto *clean = buttons.add(new PropertyKeystraButtons);
        clean->setValue(QString());
        auto *modified = buttons.add(new PropertyKeystraButtons);
        modified->setValue(QString());
        buttons.show();
        modified->findChild<QCheckBox *>(QStringLiteral("checkBoxButton3"))->click();
        ok = save(&buttons, out, QStringLiteral("show-buttons-mode%1.png").arg(mode)) && ok;
    }
    return ok ? 0 : 1;
}
