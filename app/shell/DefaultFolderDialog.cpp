/*
 * Lets the user view and change one folder path, held as text in a line edit. The caller fills it
 * with setDefaultDirectory(), runs the dialog and reads getDefaultDirectory() afterwards; nothing
 * here stores the result. The select button opens a folder chooser through DialogSeam and puts the
 * choice into the same line edit.
 */
#include "DefaultFolderDialog.h"

#include "DialogSeam.h"
#include "PreferenceDialogForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DefaultFolderDialog::DefaultFolderDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DefaultFolderDialog"));
    setWindowTitle(tr("Default Folder"));
    resize(615, 300);
    QVBoxLayout *layout = PreferenceDialogForm::setUp(this, 12);

    auto *information = new QLabel(tr("Set the default folder to use for files."));
    information->setObjectName(QStringLiteral("labelInformation"));
    layout->addWidget(information);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *label = new QLabel(tr("Default folder"));
    label->setObjectName(QStringLiteral("labelDefaultDirectory"));
    row->addWidget(label);
    QPushButton *select = nullptr;
    // addFolderRow() returns the line edit and hands the button back through `select`, which is
    // connected below once the rest of the form exists.
    m_directory = PreferenceDialogForm::addFolderRow(row, &select, QStringLiteral("lineEditDefaultDirectory"));
    layout->addLayout(row);

    QDialogButtonBox *buttons = PreferenceDialogForm::addButtonBox(this, layout);
    buttons->button(QDialogButtonBox::Save)->setFocus();
    connect(select, &QPushButton::clicked, this, &DefaultFolderDialog::handleSelectDirectory);
}

void DefaultFolderDialog::setDefaultDirectory(const QString &directory)
{
    PreferenceDialogForm::setFolder(m_directory, directory);
}

QString DefaultFolderDialog::getDefaultDirectory() const
{
    return m_directory->text();
}

// The chooser is given the present text as its folder. An empty answer leaves the line edit as it
// was.
void DefaultFolderDialog::handleSelectDirectory()
{
    const QString folder = DialogSeam::file({DialogSeam::FileDialog::ExistingDirectory, this,
                                             tr("Select the default folder"), m_directory->text(), QString()});
    if (!folder.isEmpty())
        PreferenceDialogForm::setFolder(m_directory, folder);
}
