#pragma once

#include "PropertyWidget.h"

#include <QDateTime>

#include <memory>

// A date and time exchanged as text in Qt's text date form, for example
// "Wed May 20 03:40:13 1998". A text in no such form shows a blank field.
class PropertyDateTime : public PropertyWidget
{
    Q_OBJECT

public:
    explicit PropertyDateTime(QWidget *parent = nullptr);
    ~PropertyDateTime() override;

    using PropertyWidget::setValue;

    void setLabel(QString text);

    void setValue(QString value) override;
    bool isModified() const override;
    void setReadOnly(bool readOnly) override;

public slots:
    void onReset() override;
    void onApply() override;

private slots:
    void onValueChanged();
    void onUndo();

private:
    void drawModified(bool modified);
    // Puts `dateTime` into the edit without a change signal; an invalid one
    // shows the blank text at the edit's minimum.
    void showDateTime(const QDateTime &dateTime);
    // What the edit shows: invalid while it shows the blank text.
    QDateTime shownDateTime() const;

    struct Form;
    std::unique_ptr<Form> m_form;
    QDateTime m_loadedDateTime;
};
