#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

// One active filter of the device dock: a remove box, the filter's name and
// a drop-down of the values the filter can take.
class FilterWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FilterWidget(QWidget *parent = nullptr, int kind = 0);
    ~FilterWidget() override;

    int getType() const { return m_kind; }
    void setOptions(QList<QString> options);
    int getSelectedIndex() const;
    // Clears the choice without a signal.
    void setInvalid();

    QCheckBox *removeBox() const { return m_remove; }
    QLabel *label() const { return m_label; }
    QComboBox *comboBox() const { return m_values; }

signals:
    void signalFilterChanged(int kind, QVariant value);
    void signalFilterRemoved(int kind);

public slots:
    void onRemove();
    void onSelection(int index);

private:
    const int m_kind;
    QCheckBox *m_remove;
    QLabel *m_label;
    QComboBox *m_values;
};
