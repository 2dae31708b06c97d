#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The one road of the program's modal dialogs, message boxes and file and
// folder choosers. Each runs the real thing unless a test has installed an
// answerer for it; an answerer gets what the user would have seen.
class DialogSeam
{
public:
    struct MessageBox
    {
        QMessageBox::Icon icon;
        QWidget *parent;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        // Shown on request under the text; none when empty.
        QString detailedText = QString();
    };
    struct FileDialog
    {
        enum Kind {
            ExistingDirectory,
            OpenFile,
            SaveFile
        };
        Kind kind;
        QWidget *parent;
        QString caption;
        QString directory;
        QString filter;
    };

    using MessageAnswerer = std::function<QMessageBox::StandardButton(const MessageBox &)>;
    using FileAnswerer = std::function<QString(const FileDialog &)>;
    using DialogAnswerer = std::function<int(QDialog *)>;

    static QMessageBox::StandardButton message(const MessageBox &box);
    static QString file(const FileDialog &dialog);
    // Runs the dialog modally; returns its result (QDialog::Accepted or Rejected).
    static int exec(QDialog *dialog);

    static void setMessageAnswerer(MessageAnswerer answerer);
    static void setFileAnswerer(FileAnswerer answerer);
    static void setDialogAnswerer(DialogAnswerer answerer);
    static void clearAnswerers();

    // Shows every NoticeBox as an OK message box over the active window;
    // the main window routes them here once at start.
    static void routeNoticeBoxes();
};
