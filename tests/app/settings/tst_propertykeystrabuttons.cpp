/*
 * Checks a settings row with six check boxes, one for each keypad key, whose states live in the
 * shared SystemConfiguration object and not in the text given to setValue(). A click either
 * changes a box and emits valueModified, or is refused with a warning when it would switch off the
 * last available key. onApply() writes the states back, and a button mode change reloads them. The
 * configuration outlives each case, so init() resets it, except before the first case, which needs
 * it with no mode set. Scenes have to be set before a Row is built, because its constructor loads
 * them.
 */
#include "KeypadConfigurationFixture.h"
#include "PropertyKeystraButtons.h"
#include "PropertyRowFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace PropertyRowFixture;

namespace {
// The name used in reports differs from the label text, "Enabled Buttons", which newRowLayout()
// checks.
const QString NAME = QStringLiteral("Buttons Enabled");
// A key's image is black when its box is checked and grey when it is unchecked or in the
// placeholder state.
const QRgb BLACK = qRgb(0, 0, 0);
const QRgb GREY = qRgb(200, 199, 198);

// Bundles a loaded, visible row with the lookups that the cases share.
struct Row
{
    PropertyKeystraButtons row;
    // Has to stay below row: members are initialised in order of declaration, and this one
    // searches row for its button.
    QToolButton *undo = part<QToolButton>(&row, "toolButtonUndo");

    Row()
    {
        // Without this connection a mode change would not reach the row. Passing the row as
        // receiver ends the connection when the row is destroyed, while the configuration lives
        // on.
        QObject::connect(SystemConfiguration::Instance(), &SystemConfiguration::buttonModeChanged, &row,
                         &PropertyKeystraButtons::handleButtonModeChanged);
        // The argument does not matter; the call is what makes the row read the configuration.
        row.setValue(QString());
        row.show();
    }
    // Keys are numbered from 1 to 6; other numbers find no box and give null.
    QCheckBox *box(int key) { return row.findChild<QCheckBox *>(QStringLiteral("checkBoxButton%1").arg(key)); }
    // The centre colour of the key's image.
    QRgb key(int key)
    {
        const QLabel *label = row.findChild<QLabel *>(QStringLiteral("labelButton%1").arg(key));
        // The image is 35 by 25, so its middle is at 35 / 2 = 17 and 25 / 2 = 12. Setting the
        // alpha bits makes the pixel comparable with the opaque qRgb constants.
        return label->pixmap().toImage().pixel(17, 12) | 0xFF000000;
    }
    // Gives one digit per key, key 1 first: "110100" means that boxes 1, 2 and 4 are checked.
    QString boxes()
    {
        QString states;
        for (int k = 1; k <= 6; ++k)
            states += box(k)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        return states;
    }
};
} // namespace

class tst_PropertyKeystraButtons : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Must stay ahead of the other cases: Qt Test runs slots in declaration order, and init()
    // gives the shared configuration a mode from the second case on.
    void freshConfigurationOffersAllSix();
    void newRowLayout();
    void lastAvailableBoxStaysChecked_data();
    void lastAvailableBoxStaysChecked();
    void everyAcceptedChangeReports();
    void dimmingModeFixesKeysFiveAndSix();
    void modeChangeDropsUnappliedChanges();
    void loadIgnoresTheValue_data();
    void loadIgnoresTheValue();
    void notReadThenLoaded();
    void undoAndReset();
    void applyWritesSilently();
};

// Runs first, before any case sets a button mode: with no mode all six count.
void tst_PropertyKeystraButtons::freshConfigurationOffersAllSix()
{
    QCOMPARE(SystemConfiguration::Instance()->buttonMode(), -1);
    Row r;
    QCOMPARE(r.boxes(), QStringLiteral("111111"));
    QSignalSpy warning(&r.row, &PropertyKeystraButtons::signalKeystraButtonWarning);
    // Five clicks switch off keys 1 to 5 and are accepted, since key 6 is still on. The sixth
    // click would leave none, so it is refused and warned about.
    for (int k = 1; k <= 5; ++k)
        r.box(k)->click();
    QCOMPARE(warning.count(), 0);
    r.box(6)->click();
    QCOMPARE(warning.count(), 1);
    QCOMPARE(r.boxes(), QStringLiteral("000001"));
}

void tst_PropertyKeystraButtons::init()
{
    // Qt Test calls init() before each case and each data row, so unapplied or written states do
    // not leak from one to the next.
    if (qstrcmp(QTest::currentTestFunction(), "freshConfigurationOffersAllSix") != 0)
        KeypadConfigurationFixture::reset(1);
}

void tst_PropertyKeystraButtons::newRowLayout()
{
    PropertyKeystraButtons row;
    QCOMPARE(row.objectName(), QStringLiteral("PropertyKeystraButtons"));
    QCOMPARE(row.maximumSize(), QSize(648, 134));
    QCOMPARE(part<QLabel>(&row, "labelProperty")->text(), QStringLiteral("Enabled Buttons"));
    // The positions compared below are valid only once the layout has run, hence the fixed size
    // and the wait for the window.
    row.resize(648, 134);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // Two columns of three keys, odd keys left with their boxes at the far left.
    for (int k = 1; k <= 6; ++k) {
        auto *box = row.findChild<QCheckBox *>(QStringLiteral("checkBoxButton%1").arg(k));
        auto *image = row.findChild<QLabel *>(QStringLiteral("labelButton%1").arg(k));
        QCOMPARE(box->size(), QSize(20, 20));
        QCOMPARE(image->size(), QSize(35, 25));
        if (k % 2)
            QVERIFY(box->x() < image->x());
        else
            QVERIFY(box->x() > image->x());
        // From key 3 on, each key is compared with the one two before it: 3 lies below 1, 4 below
        // 2, and so on.
        if (k > 2) {
            auto *above = row.findChild<QLabel *>(QStringLiteral("labelButton%1").arg(k - 2));
            QVERIFY(image->y() > above->y());
            QCOMPARE(image->x(), above->x());
        }
    }
    QVERIFY(row.findChild<QLabel *>(QStringLiteral("labelButton1"))->geometry().right()
            < row.findChild<QLabel *>(QStringLiteral("labelButton2"))->x());
    PropertyWidget *asBase = &row;
    asBase->setToolTip(QStringLiteral("tip"));
    asBase->setReadOnly(true);
    // Read-only leaves the boxes enabled in this row.
    QVERIFY(row.findChild<QCheckBox *>(QStringLiteral("checkBoxButton1"))->isEnabled());
}

void tst_PropertyKeystraButtons::lastAvailableBoxStaysChecked_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("scenes");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("refused");
    QTest::newRow("mode 1, only box 3") << 1 << "001000" << 3 << true;
    QTest::newRow("mode 3, only box 6") << 3 << "000001" << 6 << true;
    QTest::newRow("mode 1, box 3 of two") << 1 << "001001" << 3 << false;
    // In mode 2 keys 5 and 6 are shown as checked but do not count as available, so box 1 is the
    // last one that does and its click is refused.
    QTest::newRow("mode 2, only box 1 though 5 and 6 show on") << 2 << "100000" << 1 << true;
    QTest::newRow("mode 2, box 1 of two") << 2 << "100100" << 1 << false;
}

void tst_PropertyKeystraButtons::lastAvailableBoxStaysChecked()
{
    QFETCH(int, mode);
    QFETCH(QString, scenes);
    QFETCH(int, key);
    QFETCH(bool, refused);
    KeypadConfigurationFixture::reset(mode);
    KeypadConfigurationFixture::setScenes(qPrintable(scenes));
    Row r;
    QSignalSpy warning(&r.row, &PropertyKeystraButtons::signalKeystraButtonWarning);
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    r.box(key)->click();
    // A refused click leaves the box checked and an accepted one clears it, so the expected state
    // equals the refused flag.
    QCOMPARE(r.box(key)->isChecked(), refused);
    // Exactly one of the two signals follows a click: the warning or the report.
    QCOMPARE(warning.count(), refused ? 1 : 0);
    QCOMPARE(modified.count(), refused ? 0 : 1);
    QCOMPARE(r.row.isModified(), !refused);
    QCOMPARE(r.key(key), refused ? BLACK : GREY);
}

void tst_PropertyKeystraButtons::everyAcceptedChangeReports()
{
    Row r;
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    r.box(2)->click();
    r.box(5)->click();
    QCOMPARE(r.key(2), GREY);
    QCOMPARE(r.key(5), GREY);
    r.box(2)->click();
    r.box(5)->click();
    QCOMPARE(r.key(2), BLACK);
    QCOMPARE(modified.count(), 4);
    // The reports follow the clicks: 2 off, 5 off, 2 on, 5 on. They carry the new state but not
    // the key.
    const char *values[] = {"0", "0", "1", "1"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(modified.at(i), QVariantList({NAME, QString::fromLatin1(values[i])}));
    // All boxes are back where they started, yet the row still counts as modified: it remembers
    // that it was changed and does not compare states.
    QVERIFY(r.row.isModified());
}

void tst_PropertyKeystraButtons::dimmingModeFixesKeysFiveAndSix()
{
    KeypadConfigurationFixture::setScenes("110100");
    Row r;
    QCOMPARE(r.boxes(), QStringLiteral("110100"));
    QCOMPARE(r.key(5), GREY);
    // The mode signal reaches the row through the connection made in Row, which then shows keys 5
    // and 6 as checked and locks them.
    SystemConfiguration::Instance()->setButtonMode(2, false);
    QCOMPARE(r.boxes(), QStringLiteral("110111"));
    for (int k : {5, 6}) {
        QVERIFY(!r.box(k)->isEnabled());
        QCOMPARE(r.key(k), BLACK);
    }
    QCOMPARE(r.key(3), GREY);
    SystemConfiguration::Instance()->setButtonMode(3, false);
    // The stored states of keys 5 and 6 come back as off, so showing them as checked in mode 2 did
    // not overwrite the configuration.
    QCOMPARE(r.boxes(), QStringLiteral("110100"));
    QVERIFY(r.box(5)->isEnabled());
    QVERIFY(r.box(6)->isEnabled());
    QCOMPARE(r.key(6), GREY);
}

void tst_PropertyKeystraButtons::modeChangeDropsUnappliedChanges()
{
    Row r;
    r.box(1)->click();
    QVERIFY(r.row.isModified());
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    QSignalSpy reset(&r.row, &PropertyWidget::valueReset);
    SystemConfiguration::Instance()->setButtonMode(2, false);
    QVERIFY(!r.row.isModified());
    // Box 1 is checked again because the mode change reloaded the stored states over the unapplied
    // click.
    QCOMPARE(r.boxes(), QStringLiteral("111111"));
    QCOMPARE(modified.count() + reset.count(), 0);
}

void tst_PropertyKeystraButtons::loadIgnoresTheValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    QTest::newRow("marker") << "--";
}

void tst_PropertyKeystraButtons::loadIgnoresTheValue()
{
    QFETCH(QString, value);
    Row r;
    r.box(4)->click();
    // The box clicked above, the configuration and the loaded text now disagree, and the load has
    // to side with the configuration.
    KeypadConfigurationFixture::setScenes("011010");
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    r.row.setValue(value);
    QCOMPARE(r.boxes(), QStringLiteral("011010"));
    QCOMPARE(r.key(1), GREY);
    QCOMPARE(r.key(2), BLACK);
    QVERIFY(!r.row.isModified());
    QCOMPARE(modified.count(), 0);
}

// The configuration is another keypad's: no box claims a state and none
// can be changed; the next load shows the configuration's states again.
void tst_PropertyKeystraButtons::notReadThenLoaded()
{
    Row r;
    KeypadConfigurationFixture::setScenes("011010");
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    r.row.setValue(QString());
    // Comes after setValue() because a load ends the placeholder state, as the second load below
    // shows.
    r.row.setPlaceholder(true);
    for (int k = 1; k <= 6; ++k) {
        // isChecked() is also true for a partially checked box, so boxes() could not tell this
        // state from a checked one.
        QCOMPARE(r.box(k)->checkState(), Qt::PartiallyChecked);
        QVERIFY(!r.box(k)->isEnabled());
        QCOMPARE(r.key(k), GREY);
    }
    QVERIFY(!r.row.isModified());
    r.row.setValue(QString());
    QCOMPARE(r.boxes(), QStringLiteral("011010"));
    for (int k = 1; k <= 6; ++k) {
        QVERIFY(r.box(k)->checkState() != Qt::PartiallyChecked);
        QVERIFY(r.box(k)->isEnabled());
    }
    QCOMPARE(modified.count(), 0);
}

void tst_PropertyKeystraButtons::undoAndReset()
{
    Row r;
    QSignalSpy reset(&r.row, &PropertyWidget::valueReset);
    r.box(3)->click();
    r.undo->click();
    QCOMPARE(r.boxes(), QStringLiteral("111111"));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(reset.at(0).at(0).toString(), NAME);
    r.box(3)->click();
    r.row.onReset();
    QCOMPARE(r.boxes(), QStringLiteral("111111"));
    QCOMPARE(r.key(3), BLACK);
    QVERIFY(!r.row.isModified());
    // Still the one signal from the undo button, since onReset() restores the states without
    // emitting valueReset.
    QCOMPARE(reset.count(), 1);
}

void tst_PropertyKeystraButtons::applyWritesSilently()
{
    SystemConfiguration *configuration = SystemConfiguration::Instance();
    Row r;
    QSignalSpy changed(configuration, &SystemConfiguration::configurationChanged);
    QSignalSpy scenes(configuration, &SystemConfiguration::sceneCheckBoxStateChanged);
    r.row.onApply(); // nothing to write while clean
    QCOMPARE(changed.count() + scenes.count(), 0);

    r.box(2)->click();
    r.box(6)->click();
    r.row.onApply();
    QVERIFY(!r.row.isModified());
    QCOMPARE(changed.count(), 0);
    // Six keys but two signals: one for each key whose state differs from the stored one.
    QCOMPARE(scenes.count(), 2);
    // The second argument counts from 0, so key 2 arrives as 1 and key 6 as 5.
    QCOMPARE(scenes.at(0), QVariantList({false, 1}));
    QCOMPARE(scenes.at(1), QVariantList({false, 5}));
    QVERIFY(!configuration->scene2CheckBoxState());
    QVERIFY(!configuration->scene6CheckBoxState());

    // In the dimming mode keys 5 and 6 are written as enabled.
    configuration->setButtonMode(2, false);
    r.box(1)->click();
    r.row.onApply();
    QVERIFY(!configuration->scene1CheckBoxState());
    // Key 6 was stored as off by the first apply. Mode 2 shows it as on, and this apply writes
    // what is shown.
    QVERIFY(configuration->scene6CheckBoxState());
    QCOMPARE(changed.count(), 0);
}

QTEST_MAIN(tst_PropertyKeystraButtons)
#include "tst_propertykeystrabuttons.moc"
