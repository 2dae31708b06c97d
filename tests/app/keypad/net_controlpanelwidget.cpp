/*
 * Tests one ControlPanelWidget, built in initTestCase() and shared by the tests that need it. Qt
 * Test runs the private slots in their declared order, so form() sees the widget as built, and
 * later tests first set the mode and level they depend on. They call the widget's handlers
 * directly or send mouse and slider events, then read its child widgets and the signals of the
 * widget and of the SystemConfiguration singleton. throughTheMachine() follows the longer path,
 * from a configured mode through ControlPanelSM to the widget and back. cleanupTestCase() takes
 * down the widget first and the machine's thread after it.
 */
#include "ControlPanelSM.h"
#include "ControlPanelWidget.h"
#include "SystemConfiguration.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QThread>

class tst_ControlPanelWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void images_data();
    void images();
    void percent_data();
    void percent();
    void modeLook_data();
    void modeLook();
    void modeTwoToOneRestores();
    void modeTwoDimButtonsStayEnabled();
    void repeatedModeIgnored();
    void sliderDragThrottled();
    void sliderInModeOneWritesOnRelease();
    void brightnessShownNotWritten();
    void checkMarks();
    void pressAndRelease_data();
    void pressAndRelease();
    void checkedButtonIsLit();
    void throughTheMachine();
    void cleanupTestCase();

private:
    // Counts from 1, as the object names do, while the widget's handlers and signals count from 0:
    // button(4) goes with scene index 3. Returns null when no such child exists.
    QPushButton *button(int n) const
    {
        return m_widget->findChild<QPushButton *>(QStringLiteral("pushButton_%1").arg(n));
    }
    QSlider *slider() const { return m_widget->findChild<QSlider *>(QStringLiteral("dimmingSlider")); }
    QLabel *percentLabel() const { return m_widget->findChild<QLabel *>(QStringLiteral("m_labelBrightness")); }
    // Passes through mode 0 because the widget ignores a mode it already has. Without that step a
    // test that starts in the mode it asks for would keep the check marks and enabled states left
    // by the one before.
    void setMode(int mode)
    {
        m_widget->handleButtonModeSet(0);
        m_widget->handleButtonModeSet(mode);
    }

    // Has no parent, so the test owns it and deletes it in cleanupTestCase().
    ControlPanelWidget *m_widget = nullptr;
};

void tst_ControlPanelWidget::initTestCase()
{
    // Set before the widget is built, since form() expects the new label to read 50%, which is
    // this level: 128 of 255.
    SystemConfiguration::Instance()->setBrightness(128, false, false);
    m_widget = new ControlPanelWidget;
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
}

// Has to run before any test that changes the mode or the level, because it compares captions,
// style sheets and slider value with those of a fresh widget.
void tst_ControlPanelWidget::form()
{
    QCOMPARE(m_widget->size(), QSize(346, 480));
    QCOMPARE(m_widget->minimumSize(), QSize(346, 480));
    QCOMPARE(m_widget->maximumSize(), QSize(346, 480));
    QCOMPARE(m_widget->findChild<QLabel *>(QStringLiteral("m_labelTitle"))->text(), QStringLiteral("Keypad"));
    QCOMPARE(m_widget->findChild<QPushButton *>(QStringLiteral("m_pushButtonReset"))->text(), QStringLiteral("Reset"));
    QCOMPARE(m_widget->findChild<QPushButton *>(QStringLiteral("m_pushButtonSave"))->text(), QStringLiteral("Save"));
    const QStringList texts{"  Show 1", "Show 2  ", "  Show 3", "Show 4  ", "  Show 5", "Show 6  "};
    for (int n = 1; n <= 6; ++n) {
        QVERIFY(button(n));
        QCOMPARE(button(n)->text(), texts.at(n - 1));
        QCOMPARE(button(n)->size(), QSize(140, 102));
        QVERIFY(button(n)->isCheckable());
        QVERIFY(button(n)->isFlat());
        QVERIFY(button(n)->isEnabled());
        QCOMPARE(button(n)->styleSheet(), ControlPanelWidget::normalStyleSheet(n));
    }
    QCOMPARE(slider()->minimum(), 5);
    QCOMPARE(slider()->maximum(), 255);
    // The slider still stands at its maximum here while the label already shows the stored 128;
    // the two agree only after a brightness change has been handled.
    QCOMPARE(slider()->value(), 255);
    QCOMPARE(slider()->size(), QSize(266, 33));
    QCOMPARE(percentLabel()->text(), QStringLiteral("50%"));

    // The clicks come before the buttons are disabled, as a disabled button ignores the mouse and
    // the spies would stay at 0. Both buttons remain disabled for the rest of the run.
    QSignalSpy save(m_widget, &ControlPanelWidget::signalSaveScene);
    QSignalSpy reset(m_widget, &ControlPanelWidget::signalResetScene);
    QTest::mouseClick(m_widget->findChild<QPushButton *>(QStringLiteral("m_pushButtonSave")), Qt::LeftButton);
    QTest::mouseClick(m_widget->findChild<QPushButton *>(QStringLiteral("m_pushButtonReset")), Qt::LeftButton);
    QCOMPARE(save.count(), 1);
    QCOMPARE(reset.count(), 1);
    m_widget->enableSaveButton(false);
    m_widget->enableResetButton(false);
    QVERIFY(!m_widget->findChild<QPushButton *>(QStringLiteral("m_pushButtonSave"))->isEnabled());
    QVERIFY(!m_widget->findChild<QPushButton *>(QStringLiteral("m_pushButtonReset"))->isEnabled());
}

// Gives 28 rows: four states for each of six buttons, plus the four dim and bright pictures. A
// picture left out of the resources fails under its own row name.
void tst_ControlPanelWidget::images_data()
{
    QTest::addColumn<QString>("path");
    for (int n = 1; n <= 6; ++n)
        for (const char *state : {"off", "down", "disabled", "on"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(n).arg(state)))
                << QStringLiteral(":/images/button_%1_%2.png").arg(n).arg(QLatin1String(state));
    for (const char *name :
         {"button_5_dim_off", "button_5_dim_disabled", "button_6_bright_off", "button_6_bright_disabled"})
        QTest::newRow(name) << QStringLiteral(":/images/%1.png").arg(QLatin1String(name));
}

void tst_ControlPanelWidget::images()
{
    QFETCH(QString, path);
    const QPixmap image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(140, 102));
}

// The rows fix rounding as downward: 254 of 255 is 99.6% and reads 99%, so 100% appears at 255
// alone, and 5 of 255 is 1.96% and reads 1%.
void tst_ControlPanelWidget::percent_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::newRow("5") << 5 << "1%";
    QTest::newRow("64") << 64 << "25%";
    QTest::newRow("128") << 128 << "50%";
    QTest::newRow("254") << 254 << "99%";
    QTest::newRow("255") << 255 << "100%";
}

void tst_ControlPanelWidget::percent()
{
    QFETCH(int, level);
    QFETCH(QString, text);
    QCOMPARE(ControlPanelWidget::percentText(level), text);
}

void tst_ControlPanelWidget::modeLook_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text5");
    QTest::addColumn<QString>("text6");
    QTest::addColumn<bool>("dimSheets");
    QTest::addColumn<bool>("sliderEnabled");
    QTest::newRow("six shows on/off") << 1 << "  Show 5"
                                      << "Show 6  " << false << false;
    QTest::newRow("four shows dimming") << 2 << ""
                                        << "" << true << true;
    QTest::newRow("six shows hold to dim") << 3 << "  Show 5"
                                           << "Show 6  " << false << true;
    // A mode outside 1 to 3 must look like mode 3: normal sheets, captions present and the slider
    // enabled.
    QTest::newRow("unknown") << 9 << "  Show 5"
                             << "Show 6  " << false << true;
}

void tst_ControlPanelWidget::modeLook()
{
    QFETCH(int, mode);
    QFETCH(QString, text5);
    QFETCH(QString, text6);
    QFETCH(bool, dimSheets);
    QFETCH(bool, sliderEnabled);
    // Going through 1 makes the following 3 a real change wherever the previous row ended. In the
    // row for mode 3 the last call is a repeat and is ignored, so the look checked is the one set
    // by the call before it.
    m_widget->handleButtonModeSet(1);
    m_widget->handleButtonModeSet(3);
    m_widget->handleButtonModeSet(mode);
    QCOMPARE(button(5)->text(), text5);
    QCOMPARE(button(6)->text(), text6);
    QCOMPARE(button(5)->styleSheet(),
             dimSheets ? ControlPanelWidget::dimmingStyleSheet(5) : ControlPanelWidget::normalStyleSheet(5));
    QCOMPARE(button(6)->styleSheet(),
             dimSheets ? ControlPanelWidget::dimmingStyleSheet(6) : ControlPanelWidget::normalStyleSheet(6));
    QCOMPARE(slider()->isEnabled(), sliderEnabled);
}

// Goes straight from 2 to 1, without the mode 0 step of setMode(), so that the change itself has
// to bring back captions and sheets and clear the check mark set on button 2.
void tst_ControlPanelWidget::modeTwoToOneRestores()
{
    setMode(2);
    button(2)->setChecked(true);
    m_widget->handleButtonModeSet(1);
    QCOMPARE(button(5)->text(), QStringLiteral("  Show 5"));
    QCOMPARE(button(6)->text(), QStringLiteral("Show 6  "));
    QCOMPARE(button(5)->styleSheet(), ControlPanelWidget::normalStyleSheet(5));
    QCOMPARE(button(6)->styleSheet(), ControlPanelWidget::normalStyleSheet(6));
    for (int n = 1; n <= 6; ++n)
        QVERIFY(!button(n)->isChecked());
}

void tst_ControlPanelWidget::modeTwoDimButtonsStayEnabled()
{
    auto *config = SystemConfiguration::Instance();
    // The configuration counts buttons from 1 here, whereas handleButtonStateChanged() below takes
    // an index from 0, so its 4 means button 5.
    config->setButtonEnabledState(2, false, false);
    config->setButtonEnabledState(5, false, false);
    config->setButtonEnabledState(6, false, false);
    setMode(2);
    // Mode 2 honours the disabled state of button 2 but overrides it for 5 and 6, which serve for
    // dimming there.
    QVERIFY(!button(2)->isEnabled());
    QVERIFY(button(5)->isEnabled());
    QVERIFY(button(6)->isEnabled());
    m_widget->handleButtonStateChanged(false, 4);
    QVERIFY(!button(5)->isEnabled());
    m_widget->handleButtonStateChanged(true, 4);
    // Indexes 6 and -1 lie just outside the valid 0 to 5 and must be harmless.
    m_widget->handleButtonStateChanged(false, 6);
    m_widget->handleButtonStateChanged(false, -1);
    // Leaving mode 2 applies the configured states again: button 5 was enabled through the handler
    // a moment ago, yet the configuration still has it disabled.
    setMode(3);
    QVERIFY(!button(5)->isEnabled());
    QVERIFY(!button(6)->isEnabled());
    // The configuration outlives this test, so all six states are put back, and the mode change
    // after it carries them to the buttons.
    for (int i = 0; i < 6; ++i)
        config->setButtonEnabledState(i + 1, true, false);
    setMode(1);
}

void tst_ControlPanelWidget::repeatedModeIgnored()
{
    setMode(3);
    // These two marks differ from what a mode change would set, so they show whether the repeated
    // call did any work. The later setMode(3) wipes both.
    button(1)->setChecked(true);
    button(2)->setEnabled(false);
    m_widget->handleButtonModeSet(3);
    QVERIFY(button(1)->isChecked());
    QVERIFY(!button(2)->isEnabled());
    setMode(3);
    QVERIFY(!button(1)->isChecked());
    QVERIFY(button(2)->isEnabled());
}

// A drag must not write each step. Here 55 steps of 1, from 254 down to 200, give 11 writes, while
// the label follows every step.
void tst_ControlPanelWidget::sliderDragThrottled()
{
    auto *config = SystemConfiguration::Instance();
    setMode(3);
    m_widget->handleBrightnessChanged(255);
    config->setBrightness(255, false, false);
    QSignalSpy written(config, &SystemConfiguration::brightnessChangedExternal);
    QSignalSpy shown(config, &SystemConfiguration::brightnessChangedInternal);
    slider()->setSliderDown(true);
    for (int v = 254; v >= 200; --v)
        slider()->setValue(v);
    // The first step, 254, is written at once and then one in five: 249, 244 and so on to 204. The
    // next would be 199, beyond the end of the drag, so 200 is still unwritten until the release.
    QList<int> expected;
    for (int v = 254; v >= 204; v -= 5)
        expected << v;
    QList<int> got;
    for (const auto &args : written)
        got << args.at(0).toInt();
    QCOMPARE(got, expected);
    QCOMPARE(percentLabel()->text(), QStringLiteral("78%"));
    slider()->setSliderDown(false);
    QCOMPARE(written.last().at(0).toInt(), 200);
    QCOMPARE(config->brightness(), 200);
    // The next drag writes at its first movement.
    written.clear();
    slider()->setSliderDown(true);
    // One step from the last written level, so it would be held back if the spacing carried over
    // from the drag before.
    slider()->setValue(199);
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.at(0).at(0).toInt(), 199);
    slider()->setSliderDown(false);
    // The slider's own writes must not come back as internal changes, which are the ones that move
    // the slider.
    QCOMPARE(shown.count(), 0);
}

// In mode 1 nothing is written during the drag, only the final level at release: 80 is skipped and
// 60 is sent once. The slider is disabled in this mode, but setSliderDown() and setValue() work on
// it all the same.
void tst_ControlPanelWidget::sliderInModeOneWritesOnRelease()
{
    auto *config = SystemConfiguration::Instance();
    setMode(1);
    config->setBrightness(100, false, false);
    m_widget->handleBrightnessChanged(100);
    QSignalSpy written(config, &SystemConfiguration::brightnessChangedExternal);
    slider()->setSliderDown(true);
    slider()->setValue(80);
    slider()->setValue(60);
    QCOMPARE(written.count(), 0);
    QCOMPARE(percentLabel()->text(), QStringLiteral("23%"));
    slider()->setSliderDown(false);
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.at(0).at(0).toInt(), 60);
}

void tst_ControlPanelWidget::brightnessShownNotWritten()
{
    auto *config = SystemConfiguration::Instance();
    setMode(3);
    // Differs from the 64 shown below, so a handler that wrote its level back would be caught by
    // the comparison with 200.
    config->setBrightness(200, false, false);
    QSignalSpy written(config, &SystemConfiguration::brightnessChangedExternal);
    m_widget->handleBrightnessChanged(64);
    QCOMPARE(slider()->value(), 64);
    QCOMPARE(percentLabel()->text(), QStringLiteral("25%"));
    QCOMPARE(written.count(), 0);
    QCOMPARE(config->brightness(), 200);
    // Signals left blocked would make later drags silent, and those would then never reach the
    // configuration.
    QVERIFY(!slider()->signalsBlocked());
    // A level stored as an internal change reaches the slider.
    config->setBrightness(128, false, true);
    QCOMPARE(slider()->value(), 128);
    QCOMPARE(percentLabel()->text(), QStringLiteral("50%"));
}

void tst_ControlPanelWidget::checkMarks()
{
    setMode(1);
    QSignalSpy selected(m_widget, &ControlPanelWidget::sceneIndexSelected);
    m_widget->handleActivateScene(3);
    for (int n = 1; n <= 6; ++n)
        QCOMPARE(button(n)->isChecked(), n == 4);
    m_widget->handleActivateScene(-1);
    for (int n = 1; n <= 6; ++n)
        QVERIFY(!button(n)->isChecked());
    // Showing the active scene is silent; handleButtonSelected() sets the same marks but also
    // reports the index, including -1 for no selection.
    QCOMPARE(selected.count(), 0);
    m_widget->handleButtonSelected(5);
    QVERIFY(button(6)->isChecked());
    m_widget->handleButtonSelected(-1);
    for (int n = 1; n <= 6; ++n)
        QVERIFY(!button(n)->isChecked());
    QCOMPARE(selected.count(), 2);
    QCOMPARE(selected.at(0).at(0).toInt(), 5);
    QCOMPARE(selected.at(1).at(0).toInt(), -1);
}

void tst_ControlPanelWidget::pressAndRelease_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 6; ++n)
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void tst_ControlPanelWidget::pressAndRelease()
{
    QFETCH(int, n);
    setMode(1);
    QSignalSpy pressed(m_widget, &ControlPanelWidget::buttonPressed);
    QSignalSpy released(m_widget, &ControlPanelWidget::buttonReleased);
    QTest::mousePress(button(n), Qt::LeftButton);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0).at(0).toInt(), n - 1);
    QCOMPARE(released.count(), 0);
    QTest::mouseRelease(button(n), Qt::LeftButton);
    QCOMPARE(released.count(), 1);
    QCOMPARE(released.at(0).at(0).toInt(), n - 1);
}

// Draws the buttons and counts pixels, since the checked flag alone does not prove that the style
// sheet shows the lit picture.
void tst_ControlPanelWidget::checkedButtonIsLit()
{
    setMode(1);
    m_widget->handleActivateScene(0);
    QTest::qWait(20);
    const QImage lit = button(1)->grab().toImage();
    const QImage dark = button(2)->grab().toImage();
    // With KEYPAD_DEBUG_PNG set to an existing folder, both pictures are kept there for a look by
    // eye; the test result does not depend on it.
    if (!qEnvironmentVariableIsEmpty("KEYPAD_DEBUG_PNG")) {
        lit.save(qEnvironmentVariable("KEYPAD_DEBUG_PNG") + "/lit.png");
        dark.save(qEnvironmentVariable("KEYPAD_DEBUG_PNG") + "/dark.png");
    }
    // Counts opaque pixels that are strongly blue and weak in red. The lit button needs more than
    // 100 of them and the unlit one must have none, so a stray pixel there fails the test.
    auto blueEdge = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255 && c.blue() > 200 && c.red() < 120)
                    ++count;
            }
        return count;
    };
    QVERIFY(blueEdge(lit) > 100);
    QCOMPARE(blueEdge(dark), 0);
}

void tst_ControlPanelWidget::throughTheMachine()
{
    // Mode 1 from the configuration reaches the widget through the machine;
    // a press and release of button 3 then selects scene 2.
    auto *config = SystemConfiguration::Instance();
    QSignalSpy selected(m_widget, &ControlPanelWidget::sceneIndexSelected);
    // Setting 2 first makes the following 1 a change. Each of the two changes brings one selection
    // signal, and both must have arrived before the spy is cleared, or a late one would be taken
    // for the button press.
    config->setButtonMode(2);
    config->setButtonMode(1);
    QTRY_COMPARE(selected.count(), 2);
    QTRY_COMPARE(button(5)->text(), QStringLiteral("  Show 5"));
    QVERIFY(!slider()->isEnabled());
    selected.clear();
    QTest::mousePress(button(3), Qt::LeftButton);
    // Leaves the machine time to react to the press, so that a selection made before the release
    // would show up in the count.
    QTest::qWait(100);
    QCOMPARE(selected.count(), 0);
    QTest::mouseRelease(button(3), Qt::LeftButton);
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 2);
    for (int n = 1; n <= 6; ++n)
        QCOMPARE(button(n)->isChecked(), n == 3);
}

void tst_ControlPanelWidget::cleanupTestCase()
{
    delete m_widget;
    ControlPanelSM *sm = ControlPanelSM::getInstance();
    // The thread is fetched and spied on before the deletion is queued; afterwards the machine may
    // be gone and its thread already finished.
    QThread *thread = sm->thread();
    QSignalSpy ended(thread, &QThread::finished);
    QMetaObject::invokeMethod(sm, "deleteLater", Qt::QueuedConnection);
    // wait() sees only signals that arrive while it runs, so the count covers a thread that ended
    // before the wait began.
    QVERIFY(ended.wait(5000) || ended.count() == 1);
}

QTEST_MAIN(tst_ControlPanelWidget)
#include "net_controlpanelwidget.moc"
