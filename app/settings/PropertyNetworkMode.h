#pragma once

#include "PropertyWidget.h"

#include <memory>

// The keypad's network mode: "Broadcast" or "Unicast", with the unicast
// address reported under "Unicast IP Address". The address shown is the
// selected keypads' own when the page gives it, else the keypad
// configuration's, whatever value is loaded.
class PropertyNetworkMode : public PropertyWidget
{
    Q_OBJECT

public:
    explicit PropertyNetworkMode(QWidget *parent = nullptr);
    ~PropertyNetworkMode() override;

    using PropertyWidget::setValue;

    void setLabel(QString text);

    // "Broadcast" (exactly) checks Broadcast; "--" (devices of differing
    // modes) checks neither; any other text means unicast.
    void setValue(QString value) override;
    bool isModified() const override;
    // The address the selected keypads hold, as their replies gave it
    // ("--" where they differ, empty when not read); a null text takes the
    // keypad configuration's. Read by the next setValue.
    void setKeypadAddress(const QString &address) { m_keypadAddress = address; }

public slots:
    void onReset() override;
    void onApply() override;

private slots:
    void handleBroadcastToggled();
    void onTextChanged();
    void onUndo();

private:
    void drawModified(bool modified);
    void showStoredState();
    void showMode(bool differ, bool broadcast);

    struct Form;
    std::unique_ptr<Form> m_form;
    QString m_storedAddress;
    QString m_keypadAddress;
    bool m_storedBroadcast = true;
    bool m_storedDiffer = false;
    bool m_shownDiffer = false;
};
