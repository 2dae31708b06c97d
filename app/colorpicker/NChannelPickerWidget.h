#pragma once

#include "ColorUtils.h"
#include "FixtureData.h"
#include "ZQColor.h"

#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QMessageBox;
class QToolButton;

namespace ZQColorPickerLib {

class DmxSlidersWidget;
class ProfileSelector;

// A colour as the raw channel levels of one kind of fixture: a profile
// choice, the fixture's Tintlock switch and one 0..255 slider per channel.
// Colours shown are converted into the profile's channels; slider moves
// come back as N-channel colours.
class NChannelPickerWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *InfoIcon = ":/images/information.png";

    // Runs the information box; tests replace it so no modal loop starts.
    using MessageBoxRunner = std::function<void(QMessageBox &)>;
    static void setMessageBoxRunner(MessageBoxRunner runner);

    explicit NChannelPickerWidget(QWidget *parent = nullptr);
    ~NChannelPickerWidget() override;

    void setColor(const ZQColor &color);
    ZQColor getColor() const { return m_color; }
    void setSelectedProfile(ColorUtils::TintlockProfileID id, bool tintlock);
    void setDisplayedColorSpec(ZQColor::Spec spec);
    ZQColor::Spec displayedColorSpec() const { return m_displayedColorSpec; }
    void setFixtureDataList(QList<FixtureData> list);

    void setupSliders();
    void setSliderNames();
    void setSlidersToColor();
    QList<int> getDmxFromColor() const;
    ZQColor getColorFromDmx(QList<int> dmx) const;
    ZQColor getColorFromNChannel(QList<double> values, ColorUtils::ChannelConfiguration configuration,
                                 ColorUtils::TintlockProfileID profile, bool tintlock) const;
    int getRenderType() const;
    static bool checkIsTintlockForced(ColorUtils::TintlockProfileID id);
    static bool checkIsTintlockDisabled(ColorUtils::TintlockProfileID id);

public slots:
    void onTintlockProfileChanged(ColorUtils::TintlockProfileID tintlockProfileID);
    void onDmxChanged(QList<int> dmx);
    void onInfoButton();

signals:
    void colorChanged(ZQColor &color, QString &uid);

protected slots:
    void onTintlockCheckBoxStateChanged(bool checked);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Ui
    {
        QFrame *backgroundFrame = nullptr;
        QLabel *colorModeLabel = nullptr;
        ProfileSelector *tintlockProfileComboBox = nullptr;
        QCheckBox *tintlockCheckBox = nullptr;
        DmxSlidersWidget *dmxSlidersWidget = nullptr;
        QToolButton *infoButton = nullptr;
    };

    void buildForm();
    void setTabOrderAfterSliders();
    void emitColorChanged();
    void setTintlockBox(bool checked, bool enabled);

    Ui *ui;
    ZQColor::Spec m_displayedColorSpec = ZQColor::Rgb;
    ZQColor m_color;
};

} // namespace ZQColorPickerLib
