#pragma once

#include <QDialog>

class QDialogButtonBox;
class QSpinBox;

// Asks for the one DMX start address (1 to 512) that every fixture on the
// map moves to.
class MoveFixtureDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MoveFixtureDialog(QWidget *parent = nullptr);
    ~MoveFixtureDialog() override;

    // The chosen address as a channel counted from 0.
    int getSelectedDmxAddress() const;

private:
    struct Form
    {
        QSpinBox *m_dmxAddressSpinBox = nullptr;
        QDialogButtonBox *m_buttonBox = nullptr;
    };
    Form *m_ui;
};
