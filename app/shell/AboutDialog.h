#pragma once

#include <QDialog>
#include <QPointer>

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
    static QPointer<AboutDialog> s_aboutDialog; // cleared should its parent delete it
    QLabel *m_version;
    QLabel *m_rights;
};
