/*
 * Keeps one choice, limited or directed, the same in the user settings, the sockets and the two
 * actions. load() carries the stored value outwards; the handlers store and apply a new mode
 * through set(), then give the other action the opposite state.
 */
#include "BroadcastMode.h"

#include "UserSettings.h"
#include "network/NetworkManager.h"

#include <QAction>

BroadcastMode::BroadcastMode(QAction *limited, QAction *directed, Apply apply)
    : m_limited(limited)
    , m_directed(directed)
    , m_apply(std::move(apply))
{
    // The singleton is looked up when a mode is applied, not when this object is built.
    if (!m_apply)
        m_apply = [](bool mode) { NetworkManager::getInstance()->setLimitedBroadcastMode(mode); };
}

void BroadcastMode::load()
{
    const bool limited = UserSettings().limitedBroadcastMode();
    m_apply(limited);
    m_limited->setChecked(limited);
    m_directed->setChecked(!limited);
}

void BroadcastMode::save()
{
    UserSettings settings;
    settings.setLimitedBroadcastMode(m_limited->isChecked());
    settings.sync();
}

void BroadcastMode::handleLimitedModeChanged(bool checked)
{
    set(checked);
    m_directed->setChecked(!checked);
}

void BroadcastMode::handleDirectedModeChanged(bool checked)
{
    set(!checked);
    m_limited->setChecked(!checked);
}

void BroadcastMode::set(bool limited)
{
    UserSettings().setLimitedBroadcastMode(limited);
    m_apply(limited);
}
