/*
 * Edits three log settings: the folder, the number of files to keep and a switch to keep them all.
 * The caller fills the widgets through the setters, runs the dialog and reads the getters
 * afterwards; nothing is stored here. The widgets are the only state, and ticking the check box
 * disables the number field without changing its value.
 */
#include "LogFilesPreferencesDialog.h"

#include "DialogSeam.h"
#include "PreferenceDialogForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// These limits feed both the spin box range and its tool tip, so the text follows when they
// change. The lower one agrees with LogFile::purgeLogFiles(), which treats a maximum below 1 as 1.
constexpr int MIN_LOG_FILES = 1;
constexpr int MAX_LOG_FILES = 100;
} // namespace

LogFilesPreferencesDialog::LogFilesPreferencesDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LogFilesPreferencesDialog"));
    setWindowTitle(tr("Log Files"));
    resize(615, 300);
    QVBoxLayout *layout = PreferenceDialogForm::setUp(this, 12);

    auto *directoryRow = new QHBoxLayout;
    auto *directoryLabel = new QLabel(tr("Log Files Directory"));
    directoryLabel->setObjectName(QStringLiteral("labelLogFileDirectory"));
    directoryRow->addWidget(directoryLabel);
    QPushButton *select = nullptr;
    // Returns the line edit and hands the button back through `select`, which must be set before
    // the connect() below uses it.
    m_directory = PreferenceDialogForm::addFolderRow(directoryRow, &select, QStringLiteral("lineEditLogFileDirectory"));
    layout->addLayout(directoryRow);

    auto *maximumRow = new QHBoxLayout;
    const QString maximumText = tr("Maximum log files to keep");
    auto *maximumLabel = new QLabel(maximumText);
    maximumLabel->setObjectName(QStringLiteral("labelMaxLogFiles"));
    maximumRow->addWidget(maximumLabel);
    m_maximum = new QSpinBox;
    m_maximum->setObjectName(QStringLiteral("spinBoxMaxLogFiles"));
    m_maximum->setMinimumWidth(100);
    m_maximum->setFixedHeight(36);
    m_maximum->setRange(MIN_LOG_FILES, MAX_LOG_FILES);
    m_maximum->setToolTip(QStringLiteral("%1 %2 - %3").arg(maximumText).arg(MIN_LOG_FILES).arg(MAX_LOG_FILES));
    maximumRow->addWidget(m_maximum);
    maximumRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(maximumRow);

    m_keepAll = new QCheckBox(tr("Keep all log files"));
    m_keepAll->setObjectName(QStringLiteral("checkBoxKeepAllLogFiles"));
    m_keepAll->setFixedHeight(36);
    layout->addWidget(m_keepAll);

    QDialogButtonBox *buttons = PreferenceDialogForm::addButtonBox(this, layout);
    // button() gives null for a button the box does not contain, so this relies on addButtonBox()
    // including Save.
    buttons->button(QDialogButtonBox::Save)->setFocus();

    connect(select, &QPushButton::clicked, this, &LogFilesPreferencesDialog::handleSelectDirectory);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // Qt 6.7 brought checkStateChanged, which carries a Qt::CheckState. Earlier versions have
    // stateChanged with an int, which the other branch converts, so the slot has one signature for
    // both.
    connect(m_keepAll, &QCheckBox::checkStateChanged, this, &LogFilesPreferencesDialog::handleKeepAllLogFilesChanged);
#else
    connect(m_keepAll, &QCheckBox::stateChanged, this,
            [this](int state) { handleKeepAllLogFilesChanged(Qt::CheckState(state)); });
#endif
}

void LogFilesPreferencesDialog::setLogFilesDirectory(const QString &directory)
{
    PreferenceDialogForm::setFolder(m_directory, directory);
}

QString LogFilesPreferencesDialog::getLogFilesDirectory() const
{
    return m_directory->text();
}

void LogFilesPreferencesDialog::setMaximumLogFiles(int maximum)
{
    // The spin box does the clamping: 0 becomes 1 and 250 becomes 100, so the getter can return
    // another number than the one set here.
    m_maximum->setValue(maximum);
}

int LogFilesPreferencesDialog::getMaximumLogFiles() const
{
    return m_maximum->value();
}

void LogFilesPreferencesDialog::setKeepAllLogFiles(bool keepAll)
{
    // A change of state emits the signal connected in the constructor, which updates the number
    // field. Setting the state it already has emits nothing, which is fine because the box starts
    // unticked with the field enabled.
    m_keepAll->setChecked(keepAll);
}

bool LogFilesPreferencesDialog::getKeepAllLogFiles() const
{
    return m_keepAll->isChecked();
}

void LogFilesPreferencesDialog::handleSelectDirectory()
{
    const QString folder = DialogSeam::file({DialogSeam::FileDialog::ExistingDirectory, this,
                                             tr("Select Log directory location"), m_directory->text(), QString()});
    // An empty answer keeps the present folder.
    if (!folder.isEmpty())
        PreferenceDialogForm::setFolder(m_directory, folder);
}

// The maximum has no effect while all files are kept, so its field is greyed out.
// getMaximumLogFiles() still returns the number, and unticking the box makes it editable again.
void LogFilesPreferencesDialog::handleKeepAllLogFilesChanged(Qt::CheckState state)
{
    m_maximum->setEnabled(state == Qt::Unchecked);
}
