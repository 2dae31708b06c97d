/*
 * Builds the parts that preference dialogs have in common. setUp() comes first, since
 * addButtonBox() appends to the layout it returns; the dialog's own widgets go in between, as the
 * box belongs at the bottom.
 */
#include "PreferenceDialogForm.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

QVBoxLayout *PreferenceDialogForm::setUp(QDialog *dialog, int spacing)
{
    // CustomizeWindowHint turns off the default title bar hints, so only the title and the close
    // button are asked for.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(spacing);
    return layout;
}

QDialogButtonBox *PreferenceDialogForm::addButtonBox(QDialog *dialog, QVBoxLayout *layout)
{
    // The spacer takes up spare height and so holds the buttons at the bottom edge.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The widgets get a parent only when the row joins a layout installed on a widget. selectButton
// must not be null, because the new button is stored through it.
QLineEdit *PreferenceDialogForm::addFolderRow(QHBoxLayout *row, QPushButton **selectButton, const QString &editName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(editName);
    edit->setEnabled(false);
    edit->setFixedHeight(36);
    row->addWidget(edit, 1);
    auto *button = new QPushButton(QObject::tr("Select..."));
    button->setObjectName(QStringLiteral("pushButtonSelect"));
    button->setFixedHeight(36);
    row->addWidget(button);
    *selectButton = button;
    return edit;
}

void PreferenceDialogForm::setFolder(QLineEdit *edit, const QString &folder)
{
    edit->setText(folder);
    edit->setToolTip(folder);
}
