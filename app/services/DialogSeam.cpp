#include "DialogSeam.h"

#include "NoticeBox.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>

namespace {
DialogSeam::MessageAnswerer s_messageAnswerer;
DialogSeam::FileAnswerer s_fileAnswerer;
DialogSeam::DialogAnswerer s_dialogAnswerer;
} // namespace

QMessageBox::StandardButton DialogSeam::message(const MessageBox &box)
{
    if (s_messageAnswerer)
        return s_messageAnswerer(box);
    QMessageBox messageBox(box.icon, box.title, box.text, box.buttons, box.parent);
    messageBox.setDefaultButton(box.defaultButton);
    if (!box.detailedText.isEmpty())
        messageBox.setDetailedText(box.detailedText);
    return QMessageBox::StandardButton(messageBox.exec());
}

QString DialogSeam::file(const FileDialog &dialog)
{
    if (s_fileAnswerer)
        return s_fileAnswerer(dialog);
    switch (dialog.kind) {
    case FileDialog::ExistingDirectory:
        return QFileDialog::getExistingDirectory(dialog.parent, dialog.caption, dialog.directory,
                                                 QFileDialog::ShowDirsOnly);
    case FileDialog::OpenFile:
        return QFileDialog::getOpenFileName(dialog.parent, dialog.caption, dialog.directory, dialog.filter);
    case FileDialog::SaveFile:
        return QFileDialog::getSaveFileName(dialog.parent, dialog.caption, dialog.directory, dialog.filter);
    }
    return QString();
}

int DialogSeam::exec(QDialog *dialog)
{
    if (s_dialogAnswerer)
        return s_dialogAnswerer(dialog);
    return dialog->exec();
}

void DialogSeam::setMessageAnswerer(MessageAnswerer answerer)
{
    s_messageAnswerer = std::move(answerer);
}

void DialogSeam::setFileAnswerer(FileAnswerer answerer)
{
    s_fileAnswerer = std::move(answerer);
}

void DialogSeam::setDialogAnswerer(DialogAnswerer answerer)
{
    s_dialogAnswerer = std::move(answerer);
}

void DialogSeam::clearAnswerers()
{
    s_messageAnswerer = nullptr;
    s_fileAnswerer = nullptr;
    s_dialogAnswerer = nullptr;
}

void DialogSeam::routeNoticeBoxes()
{
    NoticeBox::setRoute([](const NoticeBox::Notice &notice) {
        static constexpr QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                      QMessageBox::Critical};
        message({icons[notice.icon], QApplication::activeWindow(), notice.title, notice.text, QMessageBox::Ok,
                 QMessageBox::Ok});
    });
}
