/*
 * Shows message boxes and ends the program on fatal errors, with hooks that can replace either
 * step. Callers copy the hook under one shared mutex and run it after unlocking; the setters
 * replace hooks under the same mutex.
 */
#include "KeypadDialogs.h"

#include <QApplication>
#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>

namespace {

QMutex s_lock;
KeypadDialogs::BoxHook s_boxHook;
KeypadDialogs::ExitHook s_exitHook;

} // namespace

void KeypadDialogs::show(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    BoxHook hook;
    {
        // The lock covers only the copy: the mutex is not recursive, so a hook that called a
        // setter or showed another box would otherwise deadlock.
        QMutexLocker lock(&s_lock);
        hook = s_boxHook;
    }
    if (hook) {
        hook(Box{icon, title, text});
        return;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return; // no widgets to show a box with
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void KeypadDialogs::fatal(const QString &title, const QString &text, int status)
{
    show(QMessageBox::Critical, title, text);
    ExitHook hook;
    {
        QMutexLocker lock(&s_lock);
        hook = s_exitHook;
    }
    // With an exit hook installed, fatal() returns to its caller, so the code after the call does
    // run.
    if (hook) {
        hook(status);
        return;
    }
    std::exit(status);
}

void KeypadDialogs::setBoxHook(BoxHook hook)
{
    QMutexLocker lock(&s_lock);
    s_boxHook = std::move(hook);
}

void KeypadDialogs::setExitHook(ExitHook hook)
{
    QMutexLocker lock(&s_lock);
    s_exitHook = std::move(hook);
}
