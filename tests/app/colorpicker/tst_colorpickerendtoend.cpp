// The picker as an editor embeds it: a facade with its buttons and the
// library tree-and-filter panel beside it. A colour picked on each page, a
// library colour dropped on the main swatch and page switches by the
// buttons, checked through mainColorChanged and pickerSetOnSetColor.

#include "BlackBodyCurveWidget.h"
#include "ColorTreeAndFilterWidget.h"
#include "ColorViewWidget.h"
#include "HsbSpectrumWidget.h"
#include "NChannelPickerWidget.h"
#include "RgbPickerWidget.h"
#include "WhitePickerWidget.h"
#include "ZQColorLibrary.h"
#include "ZQColorLibraryTreeView.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"
#include "ZQColorPickerWidget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ZQColorPickerLib;

class tst_ColorPickerEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editorSession();

private:
    QTemporaryDir m_config;
    QTemporaryDir m_support;
};

namespace {

QModelIndex favorite(const QString &name)
{
    ZQColorLibrary *library = ZQColorLibrary::Instance();
    const QModelIndex list = library->getIndexOfListId(QStringLiteral("PZQ Swatches"));
    for (int r = 0; r < library->rowCount(list); ++r) {
        const QModelIndex row = library->index(r, 0, list);
        if (row.data().toString() == name)
            return row;
    }
    return QModelIndex();
}

// Drags the row of the panel's tree onto a swatch, as the drag manager
// delivers it: enter, then drop on the widget that accepted the enter.
bool dropRow(ZQColorLibraryTreeView *view, const QModelIndex &row, QWidget *target)
{
    std::unique_ptr<QMimeData> mime(view->model()->mimeData({row}));
    if (!mime)
        return false;
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QPoint centre(QWidget *w)
{
    return w->rect().center();
}

} // namespace

void tst_ColorPickerEndToEnd::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_support.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumaset-end-to-end"));
    ZQColorLibrary::setApplicationSupportRoot(m_support.path());
    ZQColorLibrary::setPresetFolder(m_support.filePath(QStringLiteral("presets")));
}

void tst_ColorPickerEndToEnd::editorSession()
{
    QWidget editor;
    editor.resize(1280, 760);
    auto *row = new QHBoxLayout(&editor);
    auto *column = new QVBoxLayout;
    auto *buttons = new ZQColorPickerButtonsWidget(&editor);
    auto *picker = new ZQColorPicker(&editor);
    column->addWidget(buttons);
    column->addWidget(picker, 1);
    row->addLayout(column, 3);
    auto *panel = new ColorTreeAndFilterWidget(&editor);
    row->addWidget(panel, 1);
    buttons->setColorPicker(picker);
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));

    ZQColorPickerWidget *composite = picker->pickerWidget();
    ColorViewWidget *mainSwatch = composite->swatch(0);
    ZQColorLibraryTreeView *tree = panel->getTreeView();
    QVERIFY(tree);
    QCOMPARE(tree->model(), ZQColorLibrary::Instance());
    QSignalSpy main(picker, &ZQColorPicker::mainColorChanged);
    QSignalSpy chosen(picker, &ZQColorPicker::pickerSetOnSetColor);
    QSignalSpy cleared(picker, &ZQColorPicker::clearPreviousSelection);
    QSignalSpy buttonsCleared(buttons, &ZQColorPickerButtonsWidget::clearPreviousSelection);
    auto *rgbButton = buttons->findChild<QToolButton *>("showRgbPickerButton");
    auto *whiteButton = buttons->findChild<QToolButton *>("showWhitePickerButton");
    auto *channelButton = buttons->findChild<QToolButton *>("showNChannelPickerButton");
    QVERIFY(rgbButton->isChecked());
    QCOMPARE(composite->getPickerIndex(), 0);

    // 1. A pick on the RGB page's spectrum.
    auto *spectrum = composite->rgbPicker()->findChild<HsbSpectrumWidget *>();
    QVERIFY(spectrum);
    QTest::mouseClick(spectrum, Qt::LeftButton, Qt::NoModifier, centre(spectrum) + QPoint(15, -10));
    QVERIFY(main.count() >= 1);
    const ZQColor rgbPick = main.last().at(0).value<ZQColor>();
    QVERIFY(ZQColorPickerWidget::treatColorAsRgb(rgbPick));
    QVERIFY(main.last().at(1).toString().isEmpty());
    QCOMPARE(mainSwatch->getColor(), rgbPick);
    QCOMPARE(chosen.last().at(0).toInt(), 0);
    QVERIFY(cleared.count() >= 1);

    // 2. The white page by its button, then a pick on the black-body canvas.
    const int clearedBefore = buttonsCleared.count();
    QTest::mouseClick(whiteButton, Qt::LeftButton);
    QCOMPARE(buttonsCleared.count(), clearedBefore + 1);
    QCOMPARE(composite->getPickerIndex(), 1);
    QCOMPARE(mainSwatch->displayedColorSpec(), ZQColor::Yxy);
    auto *canvas = composite->whitePicker()->findChild<BlackBodyCurveWidget *>();
    QVERIFY(canvas);
    main.clear();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, centre(canvas));
    if (main.isEmpty()) // the canvas takes picks once it has the focus
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, centre(canvas));
    QVERIFY(main.count() >= 1);
    const ZQColor whitePick = main.last().at(0).value<ZQColor>();
    QCOMPARE(whitePick.spec(), ZQColor::Yxy);
    QVERIFY(main.last().at(1).toString().isEmpty());
    QCOMPARE(chosen.last().at(0).toInt(), 1);
    QVERIFY(whiteButton->isChecked());

    // 3. The channel pages by their button, then a channel level on the white side.
    QTest::mouseClick(channelButton, Qt::LeftButton);
    QVERIFY(channelButton->isChecked());
    auto *whiteChannels = composite->findChild<NChannelPickerWidget *>("whiteNChannelPickerWidget");
    QVERIFY(whiteChannels->isVisible());
    main.clear();
    chosen.clear();
    auto *level = whiteChannels->findChild<QSlider *>("dmxSlider");
    QTest::keyClick(level, level->value() > 0 ? Qt::Key_Home : Qt::Key_End);
    QCOMPARE(main.count(), 1);
    const ZQColor channelPick = main.last().at(0).value<ZQColor>();
    QCOMPARE(channelPick.spec(), ZQColor::NChannel);
    QCOMPARE(channelPick.getRenderType(), 1u);
    QCOMPARE(mainSwatch->getColor(), channelPick);
    QCOMPARE(composite->getPickerIndex(), 1);

    // 4. A library white from the panel dropped on the main swatch.
    const QModelIndex candle = favorite(QStringLiteral("Candle"));
    QVERIFY(candle.isValid());
    const QString candleUid = candle.data(ZQColorLibrary::UidRole).toString();
    main.clear();
    chosen.clear();
    QVERIFY(dropRow(tree, candle, mainSwatch));
    QVERIFY(main.count() >= 1);
    QCOMPARE(main.last().at(0).value<ZQColor>(), ZQColorLibrary::Instance()->get(candleUid));
    QCOMPARE(main.last().at(1).toString(), candleUid);
    QCOMPARE(mainSwatch->uid(), candleUid);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.last().at(0).toInt(), 1);
    QCOMPARE(chosen.last().at(1).toBool(), true);
    QCOMPARE(picker->getColor(), ZQColorLibrary::Instance()->get(candleUid));
    // An RGB library colour is refused while the swatch shows whites.
    QVERIFY(!dropRow(tree, favorite(QStringLiteral("Red")), mainSwatch));

    // 5. Back to the RGB page by its button: its own swatches come back.
    main.clear();
    QTest::mouseClick(rgbButton, Qt::LeftButton);
    QCOMPARE(composite->getPickerIndex(), 0);
    QCOMPARE(main.count(), 1);
    QCOMPARE(main.last().at(0).value<ZQColor>(), rgbPick);
    QVERIFY(main.last().at(1).toString().isEmpty());

    // 6. A library RGB colour dropped there; the buttons follow the picker.
    const QModelIndex red = favorite(QStringLiteral("Red"));
    const QString redUid = red.data(ZQColorLibrary::UidRole).toString();
    main.clear();
    chosen.clear();
    QVERIFY(dropRow(tree, red, mainSwatch));
    QCOMPARE(main.last().at(0).value<ZQColor>(), ZQColor::fromRgb8(255, 0, 0));
    QCOMPARE(main.last().at(1).toString(), redUid);
    QCOMPARE(chosen.last().at(0).toInt(), 0);
    QCOMPARE(chosen.last().at(1).toBool(), true);
    QVERIFY(rgbButton->isChecked());
    QVERIFY(channelButton->isChecked());
    QCOMPARE(composite->rgbPicker()->getColor().toRgb16(), ZQColor::fromRgb8(255, 0, 0).toRgb16());

    // 7. The white page again shows the dropped white with its uid.
    main.clear();
    QTest::mouseClick(whiteButton, Qt::LeftButton);
    QCOMPARE(main.count(), 1);
    QCOMPARE(main.last().at(1).toString(), candleUid);

    // 8. Switching the channel pages off; a colour set from outside moves the buttons.
    QTest::mouseClick(channelButton, Qt::LeftButton);
    QVERIFY(!whiteChannels->isVisible());
    chosen.clear();
    picker->setColor(ZQColor::fromHsv8(200, 255, 255), QString());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.last().at(0).toInt(), 0);
    QCOMPARE(chosen.last().at(1).toBool(), false);
    QVERIFY(rgbButton->isChecked());
    QVERIFY(!channelButton->isChecked());
}

QTEST_MAIN(tst_ColorPickerEndToEnd)
#include "tst_colorpickerendtoend.moc"
