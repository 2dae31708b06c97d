#pragma once

#include <functional>

class QAction;

// The broadcast mode of the Vexa sockets: limited (255.255.255.255) or
// directed (the interface's subnet broadcast), shown as the two exclusive
// actions "Limited" and "Directed" and kept in the user settings.
class BroadcastMode
{
public:
    // Hands the mode to the sockets; NetworkManager's by default.
    using Apply = std::function<void(bool limited)>;

    BroadcastMode(QAction *limited, QAction *directed, Apply apply = {});

    // The setting (true when absent) to the sockets and the two actions.
    void load();
    // The state of "Limited" to the setting, then the store is synced.
    void save();

    void handleLimitedModeChanged(bool checked);
    void handleDirectedModeChanged(bool checked);

private:
    void set(bool limited);

    QAction *m_limited;
    QAction *m_directed;
    Apply m_apply;
};
