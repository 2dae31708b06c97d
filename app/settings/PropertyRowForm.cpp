/*
 * Builds the widgets that property rows share: a caption, the row's own editor, an undo button and
 * the gaps between them. build makes a whole row, while makeCaption and makeUndoButton also serve
 * rows that arrange themselves. The widgets belong to the parent passed in, so the returned
 * pointers are not to be deleted separately.
 */
#include "PropertyRowForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

PropertyRowForm::Parts PropertyRowForm::build(QWidget *row, QWidget *editor, const QString &rowLayoutName,
                                              const char *context)
{
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Becomes the layout of the row, so the row must not have one yet.
    auto *outer = new QVBoxLayout(row);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);

    Parts parts;
    parts.row = new QHBoxLayout();
    parts.row->setObjectName(rowLayoutName);
    parts.caption = makeCaption(row, context);
    parts.row->addWidget(parts.caption);
    parts.row->addItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    editor->setMinimumSize(376, 36);
    parts.row->addWidget(editor);
    parts.row->addItem(new QSpacerItem(12, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    parts.undo = makeUndoButton(row);
    parts.row->addWidget(parts.undo);
    parts.row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // This ties the inner layout to the row, which also makes the editor a child of the row.
    outer->addLayout(parts.row);
    return parts;
}

QLabel *PropertyRowForm::makeCaption(QWidget *parent, const char *context)
{
    auto *caption = new QLabel(parent);
    caption->setObjectName(QStringLiteral("labelProperty"));
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    caption->setMinimumSize(200, 30);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Stands in until the row sets its own label; context is the translation context to look it up
    // in.
    caption->setText(QCoreApplication::translate(context, "Property Label"));
    return caption;
}

QToolButton *PropertyRowForm::makeUndoButton(QWidget *parent)
{
    auto *undo = new QToolButton(parent);
    undo->setObjectName(QStringLiteral("toolButtonUndo"));
    undo->setMinimumSize(34, 34);
    undo->setText(QString());
    // Hidden explicitly, because a child would otherwise appear together with its row. Rows that
    // read its visibility as their modified flag thus start out unmodified.
    undo->hide();
    return undo;
}
