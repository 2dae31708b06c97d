#pragma once

#include <QDialog>

class QLabel;

// The about box: the splash picture with the version and rights lines. One
// instance for the run, made at the first doShow; a click closes it.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    static void doShow(QWidget *parent);
    // The instance, or null before the first doShow.
    static AboutDialog *instance();

    explicit AboutDialog(QWidget *parent);

    QLabel *versionLabel() const;
    QLabel *rightsLabel() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static AboutDialog *s_aboutDialog;
    QLabel *m_version;
    QLabel *m_rights;
};
