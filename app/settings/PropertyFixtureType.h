#pragma once

#include "PropertyWidget.h"

#include <memory>

// The fixture colour profile: a list of profile names whose values are the
// profile ids in decimal ("7").
class PropertyFixtureType : public PropertyWidget
{
    Q_OBJECT

public:
    explicit PropertyFixtureType(QWidget *parent = nullptr);
    ~PropertyFixtureType() override;

    using PropertyWidget::setValue;

    void setPropertyName(QString name);

    // Selects the listed profile of that id; any other text is ignored.
    void setValue(QString value) override;
    bool isModified() const override;
    void setToolTip(const QString &tip) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void onReset() override;
    void onApply() override;

private slots:
    void onSelectionChanged();
    void onUndo();

private:
    void drawModified(bool modified);

    struct Form;
    std::unique_ptr<Form> m_form;
    qint32 m_storedIndex = 0;
};
