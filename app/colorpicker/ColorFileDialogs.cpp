/*
 * Sends file choosing and warnings to an installed hook, or to Qt's static dialogs when there is
 * none. The hooks sit in one process-wide struct, so an installed one serves all callers until it
 * is replaced.
 */
#include "ColorFileDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ZQColorPickerLib {

namespace {

struct Hooks
{
    ColorFileDialogs::FileChooser save;
    ColorFileDialogs::FileChooser open;
    ColorFileDialogs::Notifier notify;
};

Hooks &hooks()
{
    // Built on first use, so a setter called during another source file's static initialisation
    // still finds it constructed.
    static Hooks installed;
    return installed;
}

} // namespace

QString ColorFileDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                                          const QString &filter)
{
    // An empty std::function tests false and leads to the Qt dialog, which returns an empty string
    // when the user cancels.
    if (hooks().save)
        return hooks().save(parent, caption, start, filter);
    return QFileDialog::getSaveFileName(parent, caption, start, filter);
}

QString ColorFileDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &start,
                                          const QString &filter)
{
    if (hooks().open)
        return hooks().open(parent, caption, start, filter);
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

void ColorFileDialogs::warning(QWidget *parent, const QString &title, const QString &text)
{
    if (hooks().notify)
        hooks().notify(parent, title, text);
    else
        QMessageBox::warning(parent, title, text);
}

// Passing an empty function brings the Qt dialog back.
void ColorFileDialogs::setSaveFileChooser(FileChooser chooser)
{
    hooks().save = std::move(chooser);
}

void ColorFileDialogs::setOpenFileChooser(FileChooser chooser)
{
    hooks().open = std::move(chooser);
}

void ColorFileDialogs::setNotifier(Notifier notifier)
{
    hooks().notify = std::move(notifier);
}

} // namespace ZQColorPickerLib
