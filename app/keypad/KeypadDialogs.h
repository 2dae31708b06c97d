#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// The keypad code's message boxes and its fatal exit. Each shows the real
// box (over the active window) and ends the process unless a test has
// installed a hook.
class KeypadDialogs
{
public:
    struct Box
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    using BoxHook = std::function<void(const Box &)>;
    using ExitHook = std::function<void(int status)>;

    static void show(QMessageBox::Icon icon, const QString &title, const QString &text);
    // Shows a critical box, then ends the program with the status.
    static void fatal(const QString &title, const QString &text, int status);

    static void setBoxHook(BoxHook hook);
    static void setExitHook(ExitHook hook);

private:
    KeypadDialogs() = delete;
};
