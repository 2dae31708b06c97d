/*
 * Builds the dialog that asks about discovery at start-up and keeps the answers in its widgets, a
 * radio pair and a check box. The caller sets the values, chooses with showQueryCheckbox() whether
 * the check box appears, runs the dialog and reads the getters after Save.
 */
#include "StartupBehaviorDialog.h"

#include "PreferenceDialogForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

StartupBehaviorDialog::StartupBehaviorDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("StartupBehaviorDialog"));
    setWindowTitle(tr("Startup behavior"));
    resize(470, 385);
    // Holds the width when showQueryCheckbox() shrinks the dialog to its contents.
    setMinimumWidth(470);
    QVBoxLayout *layout = PreferenceDialogForm::setUp(this, 16);

    auto *information = new QLabel(tr("How do you want the program to detect and read all connected power supplies "
                                      "and lights at startup?\nYou can change this setting anytime in Preferences."));
    information->setObjectName(QStringLiteral("labelInformation"));
    information->setWordWrap(true);
    layout->addWidget(information);

    auto *choices = new QVBoxLayout;
    choices->setSpacing(16);
    m_manually = new QRadioButton(tr("Discover and read manually"));
    m_manually->setObjectName(QStringLiteral("radioButtonManually"));
    m_automatically = new QRadioButton(tr("Discover and read automatically"));
    m_automatically->setObjectName(QStringLiteral("radioButtonAutomatically"));
    choices->addWidget(m_manually);
    choices->addWidget(m_automatically);
    layout->addLayout(choices);
    // The group makes the buttons exclusive, and the check below selects one of them even if no
    // setter is called.
    auto *group = new QButtonGroup(this);
    group->addButton(m_manually);
    group->addButton(m_automatically);
    m_manually->setChecked(true);

    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_noQuery = new QCheckBox(tr("Don't ask me again"));
    m_noQuery->setObjectName(QStringLiteral("checkBoxNoQueryAtStartup"));
    layout->addWidget(m_noQuery);
    PreferenceDialogForm::addButtonBox(this, layout);
}

void StartupBehaviorDialog::setDiscoverReadAtStartup(bool discover)
{
    (discover ? m_automatically : m_manually)->setChecked(true);
}

bool StartupBehaviorDialog::getDiscoverReadAtStartup() const
{
    return m_automatically->isChecked();
}

void StartupBehaviorDialog::setQueryStartupBehavior(bool query)
{
    // The check box states the opposite of the setting: query true leaves it unchecked, and the
    // getter inverts it back.
    m_noQuery->setChecked(!query);
}

bool StartupBehaviorDialog::getQueryStartupBehavior() const
{
    return !m_noQuery->isChecked();
}

void StartupBehaviorDialog::showQueryCheckbox(bool show)
{
    m_noQuery->setVisible(show);
    // Hiding frees the height of the check box, so the dialog is fitted again. The hidden box
    // keeps its checked state for the getter.
    if (!show)
        adjustSize();
}
