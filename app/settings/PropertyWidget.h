#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

// Base of every property row of the Settings page. The page drives each row
// through these operations without knowing its kind; a row overrides the
// ones it supports and the others do nothing.
class PropertyWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PropertyWidget(QWidget *parent = nullptr);

    virtual void setRange(int min, int max, bool percent);
    virtual void setItemList(QList<QString> items);
    virtual void setValue(int value);
    virtual void setValue(QString value);
    // Whether the row holds a change that was neither applied nor undone.
    virtual bool isModified() const;
    // Hides QWidget::setToolTip: a row that does not override it shows none.
    virtual void setToolTip(const QString &text);
    virtual void addInvalidSelection(const QString &text);
    virtual void setReadOnly(bool readOnly);
    virtual void setPlaceholder(bool placeholder);
    // The value shown is not confirmed by the device (a write no reply
    // settled): a grey "not confirmed" beside the undo button, until a
    // reply marks the value the device's.
    void setUnconfirmed(bool unconfirmed);
    bool isUnconfirmed() const;

public slots:
    // Drop the user's change and show the loaded value again.
    virtual void onReset();
    // Keep the user's change: the shown value becomes the loaded value.
    virtual void onApply();

signals:
    void valueModified(QString propertyName, QString value);
    void valueReset(QString propertyName);

protected:
    // The modified or clean look: the undo button's visibility and the
    // editing widget's dynamic property "modified", re-polished so that the
    // style sheet's property selectors match again.
    static void showModifiedLook(QToolButton *undo, QWidget *editor, bool modified);
    // The invalid look of a value the row will not apply: the dynamic
    // property "invalid" on the editing widget, re-polished likewise.
    static void showInvalidLook(QWidget *editor, bool invalid);

    QString m_propertyName;

private:
    QLabel *m_unconfirmed = nullptr;
};
