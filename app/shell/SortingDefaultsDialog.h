#pragma once

#include <QDialog>

class QComboBox;
class QRadioButton;

// The device tree's sort roles and order applied at start-up.
class SortingDefaultsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SortingDefaultsDialog(QWidget *parent = nullptr);

    // A role that no item carries leaves the selection as it is.
    void setEthernetSortingRole(int role);
    int getEthernetSortingRole() const;
    void setFixturesSortingRole(int role);
    int getFixturesSortingRole() const;
    void setSortAscending(bool ascending);
    bool getSortAscending() const;

private:
    QComboBox *m_ethernet;
    QComboBox *m_fixtures;
    QRadioButton *m_ascending;
    QRadioButton *m_descending;
};
