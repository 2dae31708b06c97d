#pragma once

#include <QFrame>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

// The search field of the device dock with its "Add filter" menu.
class SearchWidget : public QFrame
{
    Q_OBJECT

public:
    explicit SearchWidget(QWidget *parent = nullptr);
    ~SearchWidget() override;

    // Offers the filter kind in the menu again.
    void addFilterMenuOption(int kind);

    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *addFilterButton() const { return m_addFilterButton; }
    QMenu *filterMenu() const { return m_menu; }

signals:
    void signalSearchTextChanged(QString text);
    void signalFilterAdded(int kind);

public slots:
    void onSearchTextChanged();
    void onFocus(bool focus);
    void onFilterDeviceType();
    void onFilterDeviceState();
    void onFilterFirmwareVersion();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void chooseFilter(QAction *action, int kind);

    QLineEdit *m_lineEdit;
    QPushButton *m_addFilterButton;
    QMenu *m_menu;
    QAction *m_deviceType;
    QAction *m_deviceState;
    QAction *m_firmwareVersion;
};
