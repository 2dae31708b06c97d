#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// What the four preference dialogs share: the window flags, the outer
// layout with 24-pixel margins, the Save/Cancel button box under a spacer,
// and the read-only folder field with its "Select..." button.
class PreferenceDialogForm
{
public:
    // Sets the flags and the outer layout of the dialog; returns the layout.
    static QVBoxLayout *setUp(QDialog *dialog, int spacing);
    // Adds a spacer and the Save/Cancel box to the layout.
    static QDialogButtonBox *addButtonBox(QDialog *dialog, QVBoxLayout *layout);
    // A disabled line edit of height 36 and a "Select..." button in the row.
    static QLineEdit *addFolderRow(QHBoxLayout *row, QPushButton **selectButton, const QString &editName);
    static void setFolder(QLineEdit *edit, const QString &folder);
};
