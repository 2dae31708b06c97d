#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The log folder, how many log files to keep, and whether to keep them all.
class LogFilesPreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogFilesPreferencesDialog(QWidget *parent = nullptr);

    void setLogFilesDirectory(const QString &directory);
    QString getLogFilesDirectory() const;
    // Clamped to 1 to 100.
    void setMaximumLogFiles(int maximum);
    int getMaximumLogFiles() const;
    void setKeepAllLogFiles(bool keepAll);
    bool getKeepAllLogFiles() const;

public slots:
    void handleSelectDirectory();
    void handleKeepAllLogFilesChanged(Qt::CheckState state);

private:
    QLineEdit *m_directory;
    QSpinBox *m_maximum;
    QCheckBox *m_keepAll;
};
