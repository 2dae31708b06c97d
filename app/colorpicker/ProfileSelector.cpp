/*
 * Fills a combo box with sorted profile names and carries each id as int item data, so lookups go
 * by id and not by row. A user's choice arrives through activated and leaves as selectedProfile;
 * setting a profile from code moves the index without that signal. In popup mode, showing the box
 * starts a one-shot timer that opens the list.
 */
#include "ProfileSelector.h"

#include <QIcon>
#include <QMap>
#include <QStringList>

namespace ZQColorPickerLib {

ProfileSelector::ProfileSelector(QWidget *parent, QList<ColorUtils::TintlockProfileID> profiles, bool popupMode)
    : QComboBox(parent)
    , m_popupMode(popupMode)
{
    setInsertPolicy(QComboBox::InsertAlphabetically);
    m_timer.setSingleShot(true);
    if (profiles.isEmpty())
        profiles = ColorUtils::tintlockProfileIDList(true);
    setupProfiles(profiles);
    connect(this, &QComboBox::activated, this, &ProfileSelector::handleIndexChanged);
    if (m_popupMode) {
        // Connected after setupProfiles, so the index changes made while filling do not close the
        // box.
        connect(this, &QComboBox::currentIndexChanged, this, &QWidget::close);
        connect(&m_timer, &QTimer::timeout, this, &ProfileSelector::handleTimeout);
    }
}

void ProfileSelector::setupProfiles(QList<ColorUtils::TintlockProfileID> profiles)
{
    clear();
    QStringList names;
    QMap<QString, ColorUtils::TintlockProfileID> idByName;
    for (ColorUtils::TintlockProfileID id : profiles) {
        const QString name = ColorUtils::tintlockProfileIDName(id);
        names.append(name);
        // Sorting the names loses their link to the ids; this map restores it afterwards.
        idByName.insert(name, id);
    }
    names.sort(Qt::CaseSensitive);
    for (const QString &name : names)
        addItem(QIcon(), name, int(idByName.value(name)));
}

void ProfileSelector::setProfile(ColorUtils::TintlockProfileID profile)
{
    setProfileInt(int(profile));
}

void ProfileSelector::setProfileInt(int profile)
{
    // An id that is not listed gives -1 and leaves the selection as it was.
    const int index = findData(profile, Qt::UserRole, Qt::MatchExactly);
    if (index >= 0)
        setCurrentIndex(index);
}

ColorUtils::TintlockProfileID ProfileSelector::currentProfile() const
{
    return ColorUtils::TintlockProfileID(currentProfileInt());
}

int ProfileSelector::currentProfileInt() const
{
    // No selection reads as id 0.
    return currentIndex() < 0 ? 0 : currentData().toInt();
}

void ProfileSelector::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    if (m_popupMode)
        m_timer.start(PopupDelayMs);
}

void ProfileSelector::handleIndexChanged(int)
{
    emit selectedProfile(currentProfile());
}

void ProfileSelector::handleTimeout()
{
    showPopup();
}

} // namespace ZQColorPickerLib
