/*
 * Builds the dialog for the sorting defaults: two combo boxes whose items carry a role number as
 * data, and a pair of radio buttons for the order. The constructor fills the widgets, the setters
 * select an entry, and the getters read the selection back from the widgets, which hold the only
 * state. Save and Cancel just close the dialog with a result, so storing the values is left to the
 * caller.
 */
#include "SortingDefaultsDialog.h"

#include "PreferenceDialogForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
QLabel *rowLabel(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setFixedSize(145, 36);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Each role is stored as item data, so lookups do not depend on the translated text or on the item
// order. The first item added becomes the current one.
QComboBox *roleCombo(const QString &name, const QList<QPair<QString, int>> &items)
{
    auto *combo = new QComboBox;
    combo->setObjectName(name);
    combo->setMinimumSize(125, 36);
    for (const auto &[text, role] : items)
        combo->addItem(text, role);
    return combo;
}

void selectRole(QComboBox *combo, int role)
{
    // findData() returns -1 for a role it can't find. With the Ethernet items, role 266 gives
    // index 2, "Serial"; role 267 is not among them, so the selection stays.
    const int index = combo->findData(role);
    if (index < 0)
        return;
    // Keeps the combo box from emitting its change signals when the selection is set from code.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

QHBoxLayout *withSpacer(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->addWidget(widget);
    // The expanding spacer takes the spare width, so the widget stays at the left.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}
} // namespace

SortingDefaultsDialog::SortingDefaultsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SortingDefaultsDialog"));
    setWindowTitle(tr("Sorting Defaults"));
    resize(470, 385);
    QVBoxLayout *layout = PreferenceDialogForm::setUp(this, 24);

    auto *information = new QLabel(tr("Default sorting options at start up."));
    information->setObjectName(QStringLiteral("labelInformation"));
    layout->addWidget(information);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    // Roles 266 and 0 occur in both combo boxes, and role 0 has a different label in each.
    m_ethernet = roleCombo(QStringLiteral("comboBoxEthernet"),
                           {{tr("IP Address"), 265}, {tr("Name"), 0}, {tr("Serial"), 266}, {tr("Type"), 257}});
    m_fixtures = roleCombo(QStringLiteral("comboBoxFixtures"),
                           {{tr("DMX"), 267}, {tr("Serial"), 266}, {tr("Name/Type"), 0}, {tr("Location"), 268}});
    grid->addWidget(rowLabel(tr("Ethernet"), QStringLiteral("labelEthernet")), 0, 0);
    grid->addLayout(withSpacer(m_ethernet), 0, 1);
    grid->addWidget(rowLabel(tr("Fixtures"), QStringLiteral("labelFixtures")), 1, 0);
    grid->addLayout(withSpacer(m_fixtures), 1, 1);

    auto *orderBox = new QGroupBox;
    orderBox->setObjectName(QStringLiteral("groupBoxSortOrder"));
    auto *orderRow = new QHBoxLayout(orderBox);
    orderRow->setContentsMargins(0, 0, 0, 0);
    m_ascending = new QRadioButton(tr("Ascending"));
    m_ascending->setObjectName(QStringLiteral("radioButtonAscending"));
    m_ascending->setFixedHeight(32);
    m_descending = new QRadioButton(tr("Descending"));
    m_descending->setObjectName(QStringLiteral("radioButtonDescending"));
    m_descending->setFixedHeight(32);
    orderRow->addWidget(m_ascending);
    orderRow->addWidget(m_descending);
    orderRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The group is exclusive by default, so checking one button unchecks the other.
    auto *group = new QButtonGroup(this);
    group->addButton(m_ascending);
    group->addButton(m_descending);
    m_ascending->setChecked(true);
    grid->addWidget(rowLabel(tr("Default sort order"), QStringLiteral("labelSortOrder")), 2, 0);
    grid->addWidget(orderBox, 2, 1);
    layout->addLayout(grid);

    QDialogButtonBox *buttons = PreferenceDialogForm::addButtonBox(this, layout);
    buttons->button(QDialogButtonBox::Save)->setFocus();
}

void SortingDefaultsDialog::setEthernetSortingRole(int role)
{
    selectRole(m_ethernet, role);
}

int SortingDefaultsDialog::getEthernetSortingRole() const
{
    // Until a setter or the user picks another item this is 265, the role of the first one.
    return m_ethernet->currentData().toInt();
}

void SortingDefaultsDialog::setFixturesSortingRole(int role)
{
    selectRole(m_fixtures, role);
}

int SortingDefaultsDialog::getFixturesSortingRole() const
{
    return m_fixtures->currentData().toInt();
}

// Checks the wanted button instead of unchecking the other, because an exclusive group does not
// let its checked button be unchecked.
void SortingDefaultsDialog::setSortAscending(bool ascending)
{
    (ascending ? m_ascending : m_descending)->setChecked(true);
}

bool SortingDefaultsDialog::getSortAscending() const
{
    return m_ascending->isChecked();
}
