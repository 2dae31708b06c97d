#pragma once

#include "PropertyWidget.h"

#include <memory>

// One of a list of texts, matched and reported by text; an extra
// non-selectable item (the "--" marker) can show a value outside the list.
class PropertyComboBox : public PropertyWidget
{
    Q_OBJECT

public:
    explicit PropertyComboBox(QWidget *parent = nullptr);
    ~PropertyComboBox() override;

    using PropertyWidget::setValue;

    void setLabel(QString text);

    void setItemList(QList<QString> items) override;
    // Selects the first item equal to `value` regardless of letter case; a
    // value that matches none selects the "--" item when there is one.
    void setValue(QString value) override;
    bool isModified() const override;
    void setToolTip(const QString &text) override;
    void addInvalidSelection(const QString &text) override;
    void setReadOnly(bool readOnly) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void onReset() override;
    void onApply() override;

private slots:
    void onSelectionChanged();
    void onUndo();

private:
    void drawModified(bool modified);
    void loadIndex(int index);

    struct Form;
    std::unique_ptr<Form> m_form;
    int m_loadedIndex = 0;
};
