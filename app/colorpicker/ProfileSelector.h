#pragma once

#include "ColorUtils.h"

#include <QComboBox>
#include <QList>
#include <QTimer>

namespace ZQColorPickerLib {

// The fixture colour profiles by display name; item data is the profile id.
// In popup mode the list opens 100 ms after the box is shown and the box
// closes once an item is chosen.
class ProfileSelector : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int profile READ currentProfileInt WRITE setProfileInt USER true)

public:
    static constexpr int PopupDelayMs = 100;

    // An empty list offers every profile.
    ProfileSelector(QWidget *parent, QList<ColorUtils::TintlockProfileID> profiles, bool popupMode);

    void setupProfiles(QList<ColorUtils::TintlockProfileID> profiles);
    void setProfile(ColorUtils::TintlockProfileID profile);
    void setProfileInt(int profile);
    ColorUtils::TintlockProfileID currentProfile() const;
    int currentProfileInt() const;
    bool popupMode() const { return m_popupMode; }

signals:
    void selectedProfile(ColorUtils::TintlockProfileID profile);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void handleIndexChanged(int index);
    void handleTimeout();

private:
    QTimer m_timer;
    bool m_popupMode;
};

} // namespace ZQColorPickerLib
