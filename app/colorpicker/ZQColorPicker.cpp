/*
 * Puts one ZQColorPickerWidget behind a stable interface: calls go down to it or to its RGB
 * picker, and its signals come back up through signal-to-signal connections. Before that widget
 * exists, the constructor makes sure the shared colour library holds its defaults, guarded by a
 * flag kept in the library itself. The default colours come from constant tables and all pass
 * through createDefaultColorWithName(). Dragging is the exception to the forwarding, as it is
 * switched through ColorDrag.
 */
#include "ZQColorPicker.h"

#include "ColorDrag.h"
#include "RgbPickerWidget.h"
#include "ZQColorLibrary.h"
#include "ZQColorPickerWidget.h"

#include <QVBoxLayout>

namespace ZQColorPickerLib {

ZQColorPicker::ZQColorPicker(QWidget *parent)
    : QWidget(parent)
{
    ZQColorLibrary *library = ZQColorLibrary::Instance();
    // The flag lives in the shared library, so a second picker skips the whole block and adds no
    // favourite twice. It is set before the user colours are loaded, which therefore run with the
    // defaults already marked as present.
    if (!library->containsDefaults()) {
        addDefaultRgbFavorites();
        addDefaultWhiteFavorites();
        library->loadPresetFiles();
        library->setContainsDefaults();
        library->loadUserColors(QString());
    }

    // Created without a parent; adding it to the layout below makes this widget its parent.
    m_colorPickerWidget = new ZQColorPickerWidget;
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_colorPickerWidget);

    // Signals are chained to signals, so blocking this object's signals silences all five towards
    // the outside while the inner widget still emits.
    // ZQColorPickerButtonsWidget::setButtonsForColor() depends on that state.
    connect(m_colorPickerWidget, &ZQColorPickerWidget::mainColorChanged, this, &ZQColorPicker::mainColorChanged);
    connect(m_colorPickerWidget, &ZQColorPickerWidget::comparisonColorChanged, this,
            &ZQColorPicker::comparisonColorChanged);
    connect(m_colorPickerWidget, &ZQColorPickerWidget::colorAddedToFavorites, this,
            &ZQColorPicker::colorAddedToFavorites);
    connect(m_colorPickerWidget, &ZQColorPickerWidget::pickerSetOnSetColor, this, &ZQColorPicker::pickerSetOnSetColor);
    connect(m_colorPickerWidget, &ZQColorPickerWidget::clearPreviousSelection, this,
            &ZQColorPicker::clearPreviousSelection);
}

ZQColorPicker::~ZQColorPicker()
{
    // Deleted here, while this object is still a complete ZQColorPicker, rather than later by the
    // QWidget base destructor. A deleted child leaves its parent's list, so it is not freed twice.
    delete m_colorPickerWidget;
}

void ZQColorPicker::addDefaultRgbFavorites()
{
    // Names stay as source text because the table is constexpr; QT_TR_NOOP marks them for the
    // translation tools and tr() looks them up when the colours are created. The stored name is
    // thus in the language active at that moment.
    struct RgbFavorite
    {
        const char *name;
        int red, green, blue;
    };
    static constexpr RgbFavorite favorites[] = {
        {QT_TR_NOOP("Red"), 255, 0, 0},       {QT_TR_NOOP("Orange"), 255, 127, 0},
        {QT_TR_NOOP("Yellow"), 255, 255, 0},  {QT_TR_NOOP("Green"), 0, 255, 0},
        {QT_TR_NOOP("Cyan"), 0, 255, 255},    {QT_TR_NOOP("Blue"), 0, 0, 255},
        {QT_TR_NOOP("Violet"), 139, 0, 255},  {QT_TR_NOOP("Magenta"), 255, 0, 255},
        {QT_TR_NOOP("White"), 255, 255, 255}, {QT_TR_NOOP("Silver"), 192, 192, 192},
        {QT_TR_NOOP("Gray"), 128, 128, 128},  {QT_TR_NOOP("Black"), 0, 0, 0},
    };
    for (const RgbFavorite &f : favorites)
        createDefaultColorWithName(ZQColor::fromRgb8(f.red, f.green, f.blue, 255, ColorUtils::ProfileGenericRGB),
                                   tr(f.name));
}

void ZQColorPicker::addDefaultWhiteFavorites()
{
    // Whites given as x, y chromaticity beside their nominal temperature in kelvin. Both
    // coordinates fall as the temperature rises, from 0.45766, 0.40983 at 2700 to 0.3123, 0.32825
    // at 6500, which helps when checking a new entry.
    struct NominalWhite
    {
        int cct;
        double x, y;
    };
    static constexpr NominalWhite nominal[] = {
        {2700, 0.45766, 0.40983}, {3000, 0.43387, 0.40319}, {3500, 0.40775, 0.39292}, {4000, 0.38177, 0.37959},
        {4500, 0.36128, 0.36686}, {5000, 0.34464, 0.35506}, {5700, 0.32867, 0.34246}, {6500, 0.3123, 0.32825},
    };
    for (const NominalWhite &w : nominal)
        createDefaultColorWithName(ZQColor(w.x, w.y), getNominalCCTFavoriteName(w.cct));

    // These whites carry a translatable name instead of a temperature, so they need their own
    // table; they are added after the nominal ones.
    struct NamedWhite
    {
        const char *name;
        double x, y;
    };
    static constexpr NamedWhite named[] = {
        {QT_TR_NOOP("Candle"), 0.50563, 0.4152},
        {QT_TR_NOOP("Incandescent"), 0.44757, 0.40745},
        {QT_TR_NOOP("Afternoon Daylight"), 0.33242, 0.34743},
        {QT_TR_NOOP("Noon Daylight"), 0.31271, 0.32902},
        {QT_TR_NOOP("North Sky Daylight"), 0.29902, 0.31485},
        {QT_TR_NOOP("Overcast Sky"), 0.28063, 0.28829},
        {QT_TR_NOOP("Spring White"), 0.34724, 0.38528},
        {QT_TR_NOOP("Summer White"), 0.41848, 0.42916},
        {QT_TR_NOOP("Fall White"), 0.50459, 0.40021},
        {QT_TR_NOOP("Winter White"), 0.28972, 0.31094},
        {QT_TR_NOOP("Rose White"), 0.38549, 0.34874},
        {QT_TR_NOOP("Violet White"), 0.31789, 0.29164},
    };
    for (const NamedWhite &w : named)
        createDefaultColorWithName(ZQColor(w.x, w.y), tr(w.name));
}

// Writes to the shared library, not to this picker, so the colour is there for other pickers too.
// No check for an existing name is made here; the constructor's flag is what keeps the defaults
// from being added again.
void ZQColorPicker::createDefaultColorWithName(const ZQColor &color, const QString &name)
{
    ZQColorLibrary::Instance()->createColorWithName(color, name, QString(), QString::fromLatin1(FavoritesListName));
}

// For 2700 the result is "2700 K / center of ANSI bin". The suffix is translated separately from
// the pattern, so a translation must keep both %1 and %2.
QString ZQColorPicker::getNominalCCTFavoriteName(int cct)
{
    return tr("%1 K %2").arg(cct).arg(tr("/ center of ANSI bin"));
}

void ZQColorPicker::reset()
{
    m_colorPickerWidget->reset();
}

void ZQColorPicker::saveSettings()
{
    m_colorPickerWidget->saveSettings();
}

ZQColor ZQColorPicker::getColor() const
{
    return m_colorPickerWidget->getColor();
}

void ZQColorPicker::setColor(const ZQColor &color, const QString &uid)
{
    m_colorPickerWidget->setColor(color, uid, false);
}

void ZQColorPicker::setColorAndSelectMainPreview(const ZQColor &color, const QString &uid)
{
    // Emitted before the new colour is set, so that directly connected listeners drop the old
    // selection first; in the reverse order they could clear the one just made.
    emit clearPreviousSelection();
    m_colorPickerWidget->setColorAndSelectMainPreview(color, uid);
}

void ZQColorPicker::activateRgbPicker()
{
    m_colorPickerWidget->activateRgbPicker();
}

void ZQColorPicker::activateWhitePicker()
{
    m_colorPickerWidget->activateWhitePicker();
}

// The spectrum, tint, zoom and highlight switches bypass the composite widget and act on its RGB
// picker directly.
void ZQColorPicker::setRgbPickerSpectrumEnabled(bool on)
{
    m_colorPickerWidget->rgbPicker()->setSpectrumEnabled(on);
}

void ZQColorPicker::setRgbPickerTintsAndShadesEnabled(bool on)
{
    m_colorPickerWidget->rgbPicker()->setTintsAndShadesEnabled(on);
}

void ZQColorPicker::setRgbPickerSpectrumZoomEnabled(bool on)
{
    m_colorPickerWidget->rgbPicker()->setSpectrumZoomEnabled(on);
}

void ZQColorPicker::setColorComparisonsEnabled(bool on)
{
    m_colorPickerWidget->setColorComparisonsEnabled(on);
}

void ZQColorPicker::setOpacitySelectorEnabled(bool on)
{
    m_colorPickerWidget->setOpacitySelectorEnabled(on);
}

void ZQColorPicker::setFullOpacity(bool on)
{
    m_colorPickerWidget->setFullOpacity(on);
}

void ZQColorPicker::addCurrentColorToFavorites()
{
    m_colorPickerWidget->addCurrentColorToFavorites();
}

// Called without any picker instance, so the setting is not confined to this one: the last call
// from any picker decides.
void ZQColorPicker::setColorDraggingEnabled(bool on)
{
    ColorDrag::setColorDraggingEnabled(on);
}

void ZQColorPicker::setColorSelectorHighlightEnabled(bool on)
{
    m_colorPickerWidget->rgbPicker()->setColorSelectorHighlightEnabled(on);
}

void ZQColorPicker::setNChannnelPickerDisplayed(bool on)
{
    m_colorPickerWidget->setNChannnelPickerDisplayed(on);
}

void ZQColorPicker::setFixtureDataList(QList<FixtureData> list)
{
    m_colorPickerWidget->setFixtureDataList(list);
}

void ZQColorPicker::setSelectedProfile(ColorUtils::TintlockProfileID profile, bool tintlock)
{
    m_colorPickerWidget->setSelectedProfile(profile, tintlock);
}

} // namespace ZQColorPickerLib
