/*
 * Supplies the keypad object its callers share: the installed pointer if there is one, else a
 * static object that forwards to KeystraEffectsPage and Comm.
 */
#include "EffectsPageKeypad.h"

#include "Comm.h"
#include "KeystraEffectsPage.h"

namespace {
class KeypadBacked : public EffectsPageKeypad
{
public:
    QWidget *createEffectsPage() override { return new KeystraEffectsPage(nullptr); }
    void initializeToActiveScene(QWidget *effectsPage) override
    {
        // A page of another type, or null, is left alone.
        if (auto *page = qobject_cast<KeystraEffectsPage *>(effectsPage))
            page->initializeToActiveScene();
    }
    void setAddress(const QString &address) override { Comm::Instance()->setAddress(address); }
};

EffectsPageKeypad *s_installed = nullptr;
} // namespace

EffectsPageKeypad::~EffectsPageKeypad() = default;

EffectsPageKeypad *EffectsPageKeypad::instance()
{
    if (s_installed)
        return s_installed;
    // Made on the first call that finds nothing installed, then kept until the program ends.
    static KeypadBacked backed;
    return &backed;
}

void EffectsPageKeypad::setInstance(EffectsPageKeypad *keypad)
{
    s_installed = keypad;
}
