/*
 * Gives the row operations empty defaults and holds the looks that rows share. The "not confirmed"
 * label is made on first need and then only shown or hidden, while the modified and invalid looks
 * are dynamic properties on the editing widget. The row's layout has to exist before
 * setUnconfirmed(true) is first called, as the label is placed just once.
 */
#include "PropertyWidget.h"

#include <QBoxLayout>
#include <QLabel>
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

void PropertyWidget::setUnconfirmed(bool unconfirmed)
{
    if (!m_unconfirmed) {
        if (!unconfirmed)
            return;
        m_unconfirmed = new QLabel(tr("not confirmed"), this);
        m_unconfirmed->setObjectName(QStringLiteral("labelUnconfirmed"));
        m_unconfirmed->setToolTip(tr("The device has not confirmed this value."));
        // After the undo button where the row has one, else at its end.
        QBoxLayout *target = nullptr;
        // insertWidget() appends on -1, which puts the label last when the row has no undo button.
        int index = -1;
        if (auto *undo = findChild<QToolButton *>(QStringLiteral("toolButtonUndo"))) {
            // The button may sit in a nested layout, so the box layouts are asked in turn;
            // indexOf() gives -1 where it is absent.
            for (QBoxLayout *candidate : findChildren<QBoxLayout *>()) {
                const int at = candidate->indexOf(undo);
                if (at >= 0) {
                    target = candidate;
                    index = at + 1;
                    break;
                }
            }
        }
        if (!target)
            target = qobject_cast<QBoxLayout *>(layout());
        if (target)
            target->insertWidget(index, m_unconfirmed);
    }
    m_unconfirmed->setVisible(unconfirmed);
}

bool PropertyWidget::isUnconfirmed() const
{
    // isHidden() looks at the label's own state, so the answer holds while the row or the page is
    // not on screen.
    return m_unconfirmed && !m_unconfirmed->isHidden();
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
    // A property never set reads as false, so clearing an editor that was never invalid costs no
    // re-polish.
    if (editor->property("invalid").toBool() == invalid)
        return;
    editor->setProperty("invalid", invalid);
    editor->style()->unpolish(editor);
    editor->style()->polish(editor);
}
