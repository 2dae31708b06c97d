#pragma once

#include <QDialog>

class QLineEdit;

// The starting folder of the program's file dialogs.
class DefaultFolderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DefaultFolderDialog(QWidget *parent = nullptr);

    void setDefaultDirectory(const QString &directory);
    QString getDefaultDirectory() const;

public slots:
    void handleSelectDirectory();

private:
    QLineEdit *m_directory;
};
