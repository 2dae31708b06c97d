/*
 * Drives the effect editor widgets against real effect objects in both directions: what an editor
 * shows and writes back when setData() loads an effect, and what reaches the effect when a control
 * is set, typed into or clicked. Child controls are looked up by object name, so renaming one in
 * an editor makes findChild() return null here. Editors and effects are local to each test,
 * whereas the colour library is a singleton shared by the whole run, so checks on it compare
 * against a starting count.
 */
#include "ColorListPicker.h"
#include "ColorWashEffect.h"
#include "ColorWashEffectWidget.h"
#include "CustomWashEffect.h"
#include "CustomWashEffectWidget.h"
#include "EffectTimeEditWidget.h"
#include "KeystraFixedColorEffect.h"
#include "KeystraFixedColorEffectWidget.h"
#include "KeystraRandomColorEffect.h"
#include "RainbowWashEffect.h"
#include "RainbowWashEffectWidget.h"
#include "RandomColorEffectWidget.h"
#include "VariableColorEffect.h"
#include "VariableColorEffectWidget.h"
#include "ZQColor.h"
#include "ZQColorLibrary.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>

// A slot ending in _data fills a table, and Qt Test then calls the slot of the same name once for
// each row. Every row therefore starts with a newly built editor and effect.
class tst_KeystraEffectWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void washDurationClamped_data();
    void washDurationClamped();
    void randomDurationOnLoad_data();
    void randomDurationOnLoad();
    void typedDuration_data();
    void typedDuration();
    void direction();
    void washSliders();
    void customWashList();
    void customWashCounts();
    void rainbowWritesNoList();
    void wrongClassRefused();
    void fixedColourEditors();
    void editsWithoutEffect();
    void addToFavourites();
    void rangeToolTips();
};

void tst_KeystraEffectWidgets::initTestCase()
{
    // Runs before the first test function, so paths asked of QStandardPaths afterwards resolve to
    // Qt's test locations instead of the user's own settings and data folders.
    QStandardPaths::setTestModeEnabled(true);
}

// Durations are whole seconds kept within 1 to 86399, the latter being 23 * 3600 + 59 * 60 + 59. A
// stored 0 is raised to 1, while 90000 is cut to 86399 and shown as 23:59:59. The rows at 1 and
// 86399 pin down both ends as accepted values.
void tst_KeystraEffectWidgets::washDurationClamped_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("written");
    QTest::newRow("0") << 0 << "0:01" << 1;
    QTest::newRow("1") << 1 << "0:01" << 1;
    QTest::newRow("90") << 90 << "1:30" << 90;
    QTest::newRow("86399") << 86399 << "23:59:59" << 86399;
    QTest::newRow("90000") << 90000 << "23:59:59" << 86399;
}

void tst_KeystraEffectWidgets::washDurationClamped()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, written);
    ColorWashEffectWidget editor;
    ColorWashEffect effect(nullptr, ColorWash);
    effect.setSpeed(stored);
    // The spy has to exist before setData(), because the signal under test is emitted during the
    // load itself.
    QSignalSpy speed(&editor, &ColorWashEffectWidget::speedChanged);
    QVERIFY(editor.setData(&effect));
    QCOMPARE(editor.findChild<EffectTimeEditWidget *>(QStringLiteral("timeEditBox"))->text(), shown);
    QCOMPARE(effect.speed(), written);
    // The colour-wash editor announces its speed exactly once on every load, even for a stored
    // value such as 90 that needs no correction. The random-colour editor behaves differently, see
    // randomDurationOnLoad().
    QCOMPARE(speed.count(), 1);
    QCOMPARE(speed.at(0).at(0).toInt(), written);
}

// Here the signal accompanies a correction only: 30 is in range and loads silently, whereas -5, 0
// and 100000 are moved to the nearest limit and announced once.
void tst_KeystraEffectWidgets::randomDurationOnLoad_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("emitted");
    QTest::newRow("30") << 30 << 30 << 0;
    QTest::newRow("-5") << -5 << 1 << 1;
    QTest::newRow("0") << 0 << 1 << 1;
    QTest::newRow("100000") << 100000 << 86399 << 1;
}

void tst_KeystraEffectWidgets::randomDurationOnLoad()
{
    QFETCH(int, stored);
    QFETCH(int, written);
    QFETCH(int, emitted);
    RandomColorEffectWidget editor;
    KeystraRandomColorEffect effect(nullptr, RandomColor);
    effect.setSpeed(stored);
    // Two different values, so that an editor mixing up saturation and intensity on load would be
    // caught by the getters below.
    effect.setSaturation(40);
    effect.setIntensity(90);
    QSignalSpy speed(&editor, &RandomColorEffectWidget::speedChanged);
    QVERIFY(editor.setData(&effect));
    QCOMPARE(effect.speed(), written);
    QCOMPARE(speed.count(), emitted);
    QCOMPARE(editor.getSpeed(), written);
    QCOMPARE(editor.getSaturation(), 40);
    QCOMPARE(editor.getIntensity(), 90);
}

// The columns separate what the box shows while typing from what it shows after Return. A number
// that is too large is cut at once, so 100000 turns into 23:59:59 before Return. One that is too
// small stays visible as 0 and becomes 0:01 on Return. Plain digits count as seconds, so 90 ends
// up as 1:30.
void tst_KeystraEffectWidgets::typedDuration_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownAtOnce");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("100000") << "100000"
                            << "23:59:59" << 86399 << "23:59:59";
    QTest::newRow("0") << "0"
                       << "0" << 1 << "0:01";
    QTest::newRow("90") << "90"
                        << "90" << 90 << "1:30";
}

void tst_KeystraEffectWidgets::typedDuration()
{
    QFETCH(QString, typed);
    QFETCH(QString, shownAtOnce);
    QFETCH(int, written);
    QFETCH(QString, shownAfter);
    ColorWashEffectWidget wash;
    ColorWashEffect washEffect(nullptr, ColorWash);
    RandomColorEffectWidget random;
    KeystraRandomColorEffect randomEffect(nullptr, RandomColor);
    QVERIFY(wash.setData(&washEffect));
    QVERIFY(random.setData(&randomEffect));
    // Both editors go through the same steps; the casts give the initializer list one common
    // element type.
    for (QWidget *editor : {static_cast<QWidget *>(&wash), static_cast<QWidget *>(&random)}) {
        auto *box = editor->findChild<EffectTimeEditWidget *>(QStringLiteral("timeEditBox"));
        // Loading has already put a time into the box, and without clearing it the typed digits
        // would be mixed with that text.
        box->clear();
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), shownAtOnce);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->text(), shownAfter);
    }
    QCOMPARE(washEffect.speed(), written);
    QCOMPARE(randomEffect.speed(), written);
}

void tst_KeystraEffectWidgets::direction()
{
    ColorWashEffectWidget editor;
    ColorWashEffect effect(nullptr, ColorWash);
    // 7 is neither of the two directions the buttons write, 0 and 1. Once it is loaded, the down
    // button is the checked one.
    effect.setDirection(7);
    QVERIFY(editor.setData(&effect));
    auto *up = editor.findChild<QRadioButton *>(QStringLiteral("upButton"));
    auto *down = editor.findChild<QRadioButton *>(QStringLiteral("downButton"));
    QCOMPARE(up->text(), QStringLiteral("Forward"));
    QCOMPARE(down->text(), QStringLiteral("Reverse"));
    QVERIFY(down->isChecked());
    // mouseClick() aims at the middle of the button, so the editor is shown first to let its
    // layout give the buttons their real geometry.
    editor.show();
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(effect.direction(), 0);
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(effect.direction(), 1);
    QSignalSpy direction(&editor, &ColorWashEffectWidget::directionChanged);
    // Unlike a click, the setter moves the radio button and emits directionChanged but does not
    // write to the effect, which still holds the 1 from the last click.
    editor.setDirection(0);
    QVERIFY(up->isChecked());
    QCOMPARE(effect.direction(), 1);
    QCOMPARE(direction.count(), 1);
}

void tst_KeystraEffectWidgets::washSliders()
{
    ColorWashEffectWidget editor;
    ColorWashEffect effect(nullptr, ColorWash);
    effect.setSaturation(100);
    effect.setIntensity(50);
    QVERIFY(editor.setData(&effect));
    QCOMPARE(editor.getSaturation(), 100);
    QCOMPARE(editor.getIntensity(), 50);
    // In contrast to setDirection(), these two setters pass the new value straight on to the
    // loaded effect.
    editor.setSaturation(20);
    editor.setIntensity(30);
    QCOMPARE(effect.saturation(), 20);
    QCOMPARE(effect.intensity(), 30);
    // The width row is off in the colour-wash editor.
    QVERIFY(editor.findChild<QSlider *>(QStringLiteral("widthSlider"))->isHidden());
}

void tst_KeystraEffectWidgets::customWashList()
{
    CustomWashEffectWidget editor;
    CustomWashEffect effect(nullptr, CustomWash);
    effect.setColorList({QStringLiteral("#ff0000"), QStringLiteral("#00ff00")});
    effect.setWidth(40);
    QVERIFY(editor.setData(&effect));
    auto *list = editor.findChild<ColorListPicker *>(QStringLiteral("colorList"));
    // The picker's text joins its colours with a vertical bar, so two parts mean two colours.
    QCOMPARE(list->text().split(QLatin1Char('|')).size(), 2);
    // Loading writes the list back to the effect. The first entry then has the form
    // ZQColor::aName() gives, while the second keeps the text it was stored with.
    const QList<QString> expected{ZQColor(QStringLiteral("#ff0000")).aName(), QStringLiteral("#00ff00")};
    QCOMPARE(effect.colorList(), expected);
    QCOMPARE(editor.getWidth(), 40);
    QCOMPARE(effect.width(), 40);
    // isHidden() tells whether the slider itself was hidden. isVisible() would be of no use here,
    // since it is false for every child of an editor that has not been shown.
    QVERIFY(!editor.findChild<QSlider *>(QStringLiteral("widthSlider"))->isHidden());
    QVERIFY(editor.findChild<QSlider *>(QStringLiteral("saturationSlider"))->isHidden());
}

void tst_KeystraEffectWidgets::customWashCounts()
{
    CustomWashEffectWidget editor;
    auto *list = editor.findChild<ColorListPicker *>(QStringLiteral("colorList"));
    QCOMPARE(list->m_minColorCount, 2);
    QCOMPARE(list->m_maxColorCount, 6);
    // A loaded list is shown whatever its length.
    CustomWashEffect effect(nullptr, CustomWash);
    // One colour more than the maximum of 6. The last two hex digits are i * 30, running from 00
    // to b4 (6 * 30 = 180), so all seven entries differ and none could be lost as a duplicate.
    QList<QString> seven;
    for (int i = 0; i < 7; ++i)
        seven << QStringLiteral("#0000%1").arg(i * 30, 2, 16, QLatin1Char('0'));
    effect.setColorList(seven);
    QVERIFY(editor.setData(&effect));
    QCOMPARE(list->text().split(QLatin1Char('|')).size(), 7);
    QCOMPARE(effect.colorList().size(), 7);
}

void tst_KeystraEffectWidgets::rainbowWritesNoList()
{
    RainbowWashEffectWidget editor(nullptr, RainbowWash);
    RainbowWashEffect effect(nullptr, RainbowWash);
    effect.setWidth(12);
    // Below the shortest duration, so the load has to raise it to 1 in the effect, as in the other
    // wash editor.
    effect.setSpeed(0);
    QSignalSpy params(&effect, &KeystraEffect::effectParamsChanged);
    QVERIFY(editor.setData(&effect));
    QCOMPARE(editor.getWidth(), 12);
    QCOMPARE(effect.speed(), 1);
    QVERIFY(!editor.findChild<QSlider *>(QStringLiteral("widthSlider"))->isHidden());
    QVERIFY(!editor.findChild<QSlider *>(QStringLiteral("saturationSlider"))->isHidden());
    // The picker exists in this editor too and is merely hidden, so findChild() still finds it.
    QVERIFY(editor.findChild<ColorListPicker *>(QStringLiteral("colorList"))->isHidden());
    editor.setColor(QStringLiteral("#0000ff"));
    editor.setWidth(30);
    QCOMPARE(effect.width(), 30);
}

void tst_KeystraEffectWidgets::wrongClassRefused()
{
    RandomColorEffectWidget random;
    ColorWashEffect wash(nullptr, ColorWash);
    KeystraRandomColorEffect first(nullptr, RandomColor);
    first.setSaturation(77);
    QVERIFY(random.setData(&first));
    // A refused setData() returns false and leaves the editor attached to the effect it had. That
    // is why the saturation still reads 77 after both refusals, and why the 10 set next arrives in
    // the first effect.
    QVERIFY(!random.setData(&wash));
    QVERIFY(!random.setData(nullptr));
    QCOMPARE(random.getSaturation(), 77);
    random.setSaturation(10);
    QCOMPARE(first.saturation(), 10);

    ColorWashEffectWidget washEditor;
    QVERIFY(!washEditor.setData(&first));
    KeystraFixedColorEffectWidget fixedEditor;
    QVERIFY(!fixedEditor.setData(&wash));
}

// The fixed and variable colour editors accept each other's effects, so they are crossed on
// purpose below. Neither is limited to the class it is named after, although wrongClassRefused()
// shows that the fixed one turns down a colour wash.
void tst_KeystraEffectWidgets::fixedColourEditors()
{
    KeystraFixedColorEffectWidget fixedEditor;
    VariableColorEffectWidget variableEditor(nullptr, VariableColor);
    QCOMPARE(fixedEditor.currentColor(), QStringLiteral("#ff0000"));
    KeystraFixedColorEffect fixed(nullptr, FixedColor);
    VariableColorEffect variable(nullptr, VariableColor);
    fixed.setColor(QStringLiteral("#00ff00"));
    variable.setColor(QStringLiteral("#0000ff"));
    // The signal belongs to the base editor class and is watched on the derived one. It has to
    // fire once per load, so that the previous selection is dropped.
    QSignalSpy cleared(&variableEditor, &KeystraFixedColorEffectWidget::clearPreviousColorSelection);
    QVERIFY(variableEditor.setData(&fixed));
    QCOMPARE(cleared.count(), 1);
    QVERIFY(fixedEditor.setData(&variable));
    // The picker's text form of the colour is written back.
    QCOMPARE(fixed.color(), ZQColor(QStringLiteral("#00ff00")).aName());
    QCOMPARE(variable.color(), ZQColor(QStringLiteral("#0000ff")).aName());
    // Calls the click handler directly. The colour goes to the effect loaded last into this
    // editor, which is the variable one.
    fixedEditor.setColorItemClicked(ZQColor(QStringLiteral("#ffff00")), QString());
    QCOMPARE(variable.color(), ZQColor(QStringLiteral("#ffff00")).aName());
}

void tst_KeystraEffectWidgets::editsWithoutEffect()
{
    RandomColorEffectWidget random;
    QSignalSpy saturation(&random, &RandomColorEffectWidget::saturationChanged);
    // With no effect loaded, the setters still update the editor and emit their signals. The
    // duration is clamped before it is announced, so the 0 below is reported as 1.
    random.setSaturation(12);
    QCOMPARE(saturation.count(), 1);
    ColorWashEffectWidget wash;
    QSignalSpy speed(&wash, &ColorWashEffectWidget::speedChanged);
    wash.setSpeed(0);
    QCOMPARE(speed.count(), 1);
    QCOMPARE(speed.at(0).at(0).toInt(), 1);

    // An effect destroyed after loading reads as gone.
    auto *effect = new ColorWashEffect(nullptr, ColorWash);
    QVERIFY(wash.setData(effect));
    delete effect;
    // The editor outlives the effect and must not write through the stale pointer; it keeps the
    // new value itself, and the getter returns it.
    wash.setSaturation(3);
    QCOMPARE(wash.getSaturation(), 3);
}

void tst_KeystraEffectWidgets::addToFavourites()
{
    ZQColorLibrary *library = ZQColorLibrary::Instance();
    const QString name = QStringLiteral("Project Swatches");
    // The library is shared and may already hold colours under this name, so the checks count
    // upwards from this number instead of expecting 1 and 2.
    const int before = library->getColors(name).size();
    KeystraFixedColorEffectWidget editor;
    editor.handleAddToFavorites(ZQColor(QStringLiteral("#123456")));
    QVERIFY(library->getIndexOfListId(name).isValid());
    QCOMPARE(library->getColors(name).size(), before + 1);
    editor.handleAddToFavorites(ZQColor(QStringLiteral("#654321")));
    QCOMPARE(library->getColors(name).size(), before + 2);
    QVERIFY(library->nameExists(QStringLiteral("Color 2"), name));
}

// The tooltips state the ranges the controls work in, and the duration text matches the limits of
// 1 and 86399 seconds tested above. A changed limit has to be changed in both places.
void tst_KeystraEffectWidgets::rangeToolTips()
{
    CustomWashEffectWidget wash;
    RandomColorEffectWidget random;
    for (QWidget *editor : {static_cast<QWidget *>(&wash), static_cast<QWidget *>(&random)}) {
        QCOMPARE(editor->findChild<QWidget *>(QStringLiteral("timeEditBox"))->toolTip(),
                 QStringLiteral("0:01 - 23:59:59"));
        QCOMPARE(editor->findChild<QWidget *>(QStringLiteral("saturationSpinBox"))->toolTip(),
                 QStringLiteral("0 - 255"));
        QCOMPARE(editor->findChild<QWidget *>(QStringLiteral("intensitySlider"))->toolTip(), QStringLiteral("0 - 255"));
    }
    // Width and direction are checked on the wash editor alone, outside the loop the two editors
    // share.
    QCOMPARE(wash.findChild<QWidget *>(QStringLiteral("widthEdit"))->toolTip(), QStringLiteral("1 - 512"));
    QCOMPARE(wash.findChild<QWidget *>(QStringLiteral("upButton"))->toolTip(), QStringLiteral("Left to Right"));
    QCOMPARE(wash.findChild<QWidget *>(QStringLiteral("downButton"))->toolTip(), QStringLiteral("Right to Left"));
}

// Widgets need a QApplication, which this macro creates. The class is declared in a .cpp file, so
// its moc output has to be included below it.
QTEST_MAIN(tst_KeystraEffectWidgets)
#include "tst_keystraeffectwidgets.moc"
