#pragma once

#include "DialogSeam.h"

#include <QDialog>
#include <QList>
#include <QStringList>

// Answers the program's message boxes, file choosers and modal dialogs for a
// test or a scripted run while it lives, on the seams it is given. Every box
// and chooser is recorded before it is answered; a callback, when set,
// answers instead of the set answer.
class DialogAnswers
{
public:
    enum Seam {
        Messages = 0x1,
        Files = 0x2,
        Dialogs = 0x4,
        AllSeams = Messages | Files | Dialogs
    };

    explicit DialogAnswers(int seams = AllSeams)
    {
        if (seams & Messages) {
            DialogSeam::setMessageAnswerer([this](const DialogSeam::MessageBox &box) {
                boxes.append(box);
                return onMessage ? onMessage(box) : answer;
            });
        }
        if (seams & Files) {
            DialogSeam::setFileAnswerer([this](const DialogSeam::FileDialog &dialog) {
                files.append(dialog);
                return onFile ? onFile(dialog) : fileAnswer;
            });
        }
        if (seams & Dialogs) {
            DialogSeam::setDialogAnswerer(
                [this](QDialog *dialog) { return onDialog ? onDialog(dialog) : dialogAnswer; });
        }
    }
    ~DialogAnswers() { DialogSeam::clearAnswerers(); }
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;

    // Forgets the boxes and choosers seen so far.
    void clearRecords()
    {
        boxes.clear();
        files.clear();
    }

    QStringList texts() const
    {
        QStringList list;
        for (const DialogSeam::MessageBox &box : boxes)
            list << box.text;
        return list;
    }

    QList<DialogSeam::MessageBox> boxes;
    QList<DialogSeam::FileDialog> files;

    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QString fileAnswer;
    int dialogAnswer = QDialog::Rejected;

    DialogSeam::MessageAnswerer onMessage;
    DialogSeam::FileAnswerer onFile;
    DialogSeam::DialogAnswerer onDialog;
};
