#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

// The device dock's sort bar: the order toggle, the "Sort by" menu and the
// result count.
class SortWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SortWidget(QWidget *parent = nullptr);
    ~SortWidget() override;

    void setSortRoles(int ethernetRole, int fixtureRole);
    void setSortOrder(bool ascending);
    bool sortAscending() const;
    // -1 empties the label.
    void setResults(int count);

    QCheckBox *sortOrderToggle() const { return m_sortOrder; }
    QPushButton *sortMenuButton() const { return m_sortButton; }
    QLabel *resultsLabel() const { return m_results; }
    QMenu *ethernetMenu() const { return m_ethernetMenu; }
    QMenu *fixturesMenu() const { return m_fixturesMenu; }

signals:
    void signalSortOrderChanged(bool ascending);
    void signalSortRoleChanged(int type, int role);

public slots:
    void onSortOrderChanged(bool ascending);
    void onSortEthernetIPAddress();
    void onSortEthernetName();
    void onSortEthernetSerial();
    void onSortEthernetType();
    void onSortFixturesDMX();
    void onSortFixturesSerial();
    void onSortFixturesNameType();
    void onSortFixturesLocation();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setSortButtonText();
    void chooseEthernet(int role, const QString &name);
    void chooseFixtures(int role, const QString &name);

    QCheckBox *m_sortOrder;
    QPushButton *m_sortButton;
    QLabel *m_results;
    QMenu *m_menu;
    QMenu *m_ethernetMenu;
    QMenu *m_fixturesMenu;
    QString m_ethernetSortName;
    QString m_fixtureSortName;
};
