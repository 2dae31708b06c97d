#pragma once

#include "ColorUtils.h"
#include "FixtureData.h"
#include "ZQColor.h"

#include <QList>
#include <QWidget>

namespace ZQColorPickerLib {

class ZQColorPickerWidget;

// The colour picker as the editors embed it: one composite picker whose
// signals it passes on. The first facade of the process fills the colour
// library with the default favourites, then loads the preset files and the
// user's colours.
class ZQColorPicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *FavoritesListName = "PZQ Swatches";

    explicit ZQColorPicker(QWidget *parent = nullptr);
    ~ZQColorPicker() override;

    void reset();
    void saveSettings();
    ZQColor getColor() const;
    void activateRgbPicker();
    void activateWhitePicker();
    void setRgbPickerSpectrumEnabled(bool on);
    void setRgbPickerTintsAndShadesEnabled(bool on);
    void setRgbPickerSpectrumZoomEnabled(bool on);
    void setColorComparisonsEnabled(bool on);
    void setOpacitySelectorEnabled(bool on);
    void setFullOpacity(bool on);
    void addCurrentColorToFavorites();
    void setColorDraggingEnabled(bool on);
    void setColorSelectorHighlightEnabled(bool on);
    void setNChannnelPickerDisplayed(bool on);
    void setFixtureDataList(QList<FixtureData> list);
    void setSelectedProfile(ColorUtils::TintlockProfileID profile, bool tintlock);
    void createDefaultColorWithName(const ZQColor &color, const QString &name);
    static QString getNominalCCTFavoriteName(int cct);

    ZQColorPickerWidget *pickerWidget() const { return m_colorPickerWidget; }

signals:
    void mainColorChanged(ZQColor color, const QString &uid);
    void comparisonColorChanged(ZQColor color, const QString &uid);
    void colorAddedToFavorites(ZQColor color);
    void pickerSetOnSetColor(int index, bool isNChannel);
    void clearPreviousSelection();

public slots:
    void setColorAndSelectMainPreview(const ZQColor &color, const QString &uid);
    void setColor(const ZQColor &color, const QString &uid);

private:
    void addDefaultRgbFavorites();
    void addDefaultWhiteFavorites();

    ZQColorPickerWidget *m_colorPickerWidget = nullptr;
};

} // namespace ZQColorPickerLib
