#pragma once

#include "PropertyWidget.h"

#include <memory>

// The keypad's network mode: "Broadcast" or "Unicast", with the unicast
// address reported under "Unicast IP Address". The address shown always
// comes from the keypad configuration, whatever value is loaded.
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
    bool m_storedBroadcast = true;
    bool m_storedDiffer = false;
    bool m_shownDiffer = false;
};
