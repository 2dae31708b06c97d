#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ZQColorPickerLib {

// The file choosers and message boxes of the colour library widgets. Tests
// install answers instead of showing dialogs; empty functions restore them.
class ColorFileDialogs
{
public:
    using FileChooser =
        std::function<QString(QWidget *parent, const QString &caption, const QString &start, const QString &filter)>;
    using Notifier = std::function<void(QWidget *parent, const QString &title, const QString &text)>;

    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                                   const QString &filter);
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &start,
                                   const QString &filter);
    static void warning(QWidget *parent, const QString &title, const QString &text);

    static void setSaveFileChooser(FileChooser chooser);
    static void setOpenFileChooser(FileChooser chooser);
    static void setNotifier(Notifier notifier);
};

} // namespace ZQColorPickerLib
