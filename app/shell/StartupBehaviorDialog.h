#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

// Asks whether all devices are discovered and read at start-up, and whether
// to ask again at the next start.
class StartupBehaviorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StartupBehaviorDialog(QWidget *parent = nullptr);

    void setDiscoverReadAtStartup(bool discover);
    bool getDiscoverReadAtStartup() const;
    // query false checks "Don't ask me again".
    void setQueryStartupBehavior(bool query);
    bool getQueryStartupBehavior() const;
    void showQueryCheckbox(bool show);

private:
    QRadioButton *m_manually;
    QRadioButton *m_automatically;
    QCheckBox *m_noQuery;
};
