#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

// The form pieces the property rows share: the caption label, the undo
// button and the row layout of the general editors (caption, spacer,
// editing widget, spacer, undo button, expanding spacer).
class PropertyRowForm
{
public:
    struct Parts
    {
        QLabel *caption = nullptr;
        QToolButton *undo = nullptr;
        QHBoxLayout *row = nullptr;
    };

    // Lays out `row` with `editor` as its editing widget. `context` is the
    // translation context of the form texts (the row's class name).
    static Parts build(QWidget *row, QWidget *editor, const QString &rowLayoutName, const char *context);
    // "labelProperty": at least 200 x 30, text right-aligned and centred.
    static QLabel *makeCaption(QWidget *parent, const char *context);
    // "toolButtonUndo": at least 34 x 34, no text, hidden (the row starts clean).
    static QToolButton *makeUndoButton(QWidget *parent);
};
