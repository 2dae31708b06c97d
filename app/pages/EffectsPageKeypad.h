#pragma once

#include <QString>

class QWidget;

// What the Effects page uses of the wall keypad: its effects page and the
// keypad client's address. The default goes to the keypad subsystem; tests
// install a recording one (no keypad client, hence no keypad sockets).
class EffectsPageKeypad
{
public:
    // The installed one, or the keypad-backed one made on first use.
    static EffectsPageKeypad *instance();
    // Installs one (not owned); null goes back to the keypad-backed one.
    static void setInstance(EffectsPageKeypad *keypad);

    virtual ~EffectsPageKeypad();

    // A new keypad effects page without a parent.
    virtual QWidget *createEffectsPage() = 0;
    virtual void initializeToActiveScene(QWidget *effectsPage) = 0;
    virtual void setAddress(const QString &address) = 0;
};
