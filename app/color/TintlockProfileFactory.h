/*
 * Keeps fixture profile ids mapped to TintLockProfile pointers behind one static instance; with
 * private construction and destruction and deleted copying, outside code has to obtain the table
 * through instance() and release it through requestDelete().
 */
#pragma once

#include "ColorUtils.h"

#include <QMap>

class TintLockProfile;

// The table of the 55 fixture colour profiles; built once, never changed.
class TintlockProfileFactory
{
public:
    static TintlockProfileFactory *instance();
    static void requestDelete(TintlockProfileFactory *factory);

    TintLockProfile *getProfile(ColorUtils::TintlockProfileID id);

private:
    TintlockProfileFactory() = default;
    ~TintlockProfileFactory();
    TintlockProfileFactory(const TintlockProfileFactory &) = delete;
    TintlockProfileFactory &operator=(const TintlockProfileFactory &) = delete;

    void populateProfileMap();

    static TintlockProfileFactory *m_instance;
    QMap<ColorUtils::TintlockProfileID, TintLockProfile *> m_profileMap;
};
