#include "PropertyWidget.h"

#include <QStyle>
#include <QToolButton>

PropertyWidget::PropertyWidget(QWidget *parent)
    : QWidget(parent)
{
}

void PropertyWidget::setRange(int min, int max, bool percent)
{
    Q_UNUSED(min)
    Q_UNUSED(max)
    Q_UNUSED(percent)
}

void PropertyWidget::setItemList(QList<QString> items)
{
    Q_UNUSED(items)
}

void PropertyWidget::setValue(int value)
{
    Q_UNUSED(value)
}

void PropertyWidget::setValue(QString value)
{
    Q_UNUSED(value)
}

bool PropertyWidget::isModified() const
{
    return false;
}

void PropertyWidget::setToolTip(const QString &text)
{
    Q_UNUSED(text)
}

void PropertyWidget::addInvalidSelection(const QString &text)
{
    Q_UNUSED(text)
}

void PropertyWidget::setReadOnly(bool readOnly)
{
    Q_UNUSED(readOnly)
}

void PropertyWidget::setPlaceholder(bool placeholder)
{
    Q_UNUSED(placeholder)
}

void PropertyWidget::onReset()
{
}

void PropertyWidget::onApply()
{
}

void PropertyWidget::showModifiedLook(QToolButton *undo, QWidget *editor, bool modified)
{
    undo->setVisible(modified);
    if (!editor)
        return;
    editor->setProperty("modified", modified);
    editor->style()->unpolish(editor);
    editor->style()->polish(editor);
}

void PropertyWidget::showInvalidLook(QWidget *editor, bool invalid)
{
    if (editor->property("invalid").toBool() == invalid)
        return;
    editor->setProperty("invalid", invalid);
    editor->style()->unpolish(editor);
    editor->style()->polish(editor);
}
