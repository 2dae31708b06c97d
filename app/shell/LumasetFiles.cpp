// The file road of the main window: the File menu's CSV export, import and
// lighting profile, with the progress of the CSV handler.
#include "Lumaset.h"

#include "CsvHandler.h"
#include "DialogSeam.h"
#include "UserSettings.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QProgressDialog>

namespace {
// Two semicolons separate the filters in a Qt file dialog; the first one is preselected.
const QString CSV_FILTER = QStringLiteral("CSV Files (*.csv);;All Files (*.*)");

// Joins the user's default folder and the file name with a single separator, so "D:/maps" and
// "LMS2_Export.csv" give "D:/maps/LMS2_Export.csv".
QString proposedCsvPath(const QString &fileName)
{
    return QDir(UserSettings().getDefaultDirectory()).filePath(fileName);
}

// The pointer is taken by reference so that the member itself becomes null and cannot point to the
// deleted dialog. Deleting a null pointer does nothing, so the call also fits a job that failed
// before any dialog was opened.
void closeProgress(QProgressDialog *&dialog, const char *message)
{
    delete dialog;
    dialog = nullptr;
    qDebug() << message;
}
} // namespace

void Lumaset::connectFiles()
{
    // The menu entry for exporting fixtures writes the lighting profile, not a device export; the
    // two entries below it produce the device files.
    connect(m_actionExportFixtures, &QAction::triggered, this, &Lumaset::handleLightingProfileTriggered);
    connect(m_actionExportCSV, &QAction::triggered, this, &Lumaset::handleExportCsvActionTriggered);
    connect(m_actionExportSelectedToCSV, &QAction::triggered, this, &Lumaset::handleExportSelectedToCsvActionTriggered);
    connect(m_actionImportCSV, &QAction::triggered, this, &Lumaset::handleImportCsvActionTriggered);
}

// Each export and import calls this before it starts. The unique connection type makes repeated
// calls harmless: without it, the second job would report every progress step twice.
void Lumaset::initializeProgressDialogCSV()
{
    connect(m_csvHandler, &CsvHandler::progressUpdated, this, &Lumaset::handleProgressUpdated, Qt::UniqueConnection);
    connect(m_csvHandler, &CsvHandler::progressStarted, this, &Lumaset::handleProgressStarted, Qt::UniqueConnection);
    connect(m_csvHandler, &CsvHandler::progressTextChanged, this, &Lumaset::handleProgressTextChanged,
            Qt::UniqueConnection);
}

void Lumaset::handleLightingProfileTriggered(bool)
{
    const QString path = DialogSeam::file({DialogSeam::FileDialog::SaveFile, this, tr("Save To a CSV File"),
                                           proposedCsvPath(QStringLiteral("LMS2_LightingProfile.csv")), CSV_FILTER});
    // An empty path means that the dialog was cancelled. The handler is checked here as well,
    // because initializeProgressDialogCSV connects to it without a check.
    if (path.isEmpty() || !m_csvHandler)
        return;
    initializeProgressDialogCSV();
    if (!m_csvHandler->createLightingProfile(path)) {
        closeProgress(m_progressDialog, "Lighting profile failed");
        showCsvSaveFailed(path);
    }
}

// The export is finished when createCsvExport returns, so the progress dialog is closed here in
// both cases. On failure it is closed first, so that it does not stand beside the error box.
void Lumaset::handleExportCsvActionTriggered(bool)
{
    const QString path = DialogSeam::file({DialogSeam::FileDialog::SaveFile, this, tr("Save To a CSV File"),
                                           proposedCsvPath(QStringLiteral("LMS2_Export.csv")), CSV_FILTER});
    if (path.isEmpty() || !m_csvHandler)
        return;
    initializeProgressDialogCSV();
    if (m_csvHandler->createCsvExport(path)) {
        closeProgress(m_progressDialog, "CSV Export Completed");
    } else {
        closeProgress(m_progressDialog, "CSV Export Failed");
        showCsvSaveFailed(path);
    }
}

// Must be called straight after the failed export, since the reason is read from the handler's
// last error and not passed in.
void Lumaset::showCsvSaveFailed(const QString &path)
{
    // The earlier file, if any, is kept; the box says why nothing was written.
    DialogSeam::message(
        {QMessageBox::Critical, this, QStringLiteral("Save Failed"),
         QStringLiteral("Unable to save file ") + path + QStringLiteral(".\n") + m_csvHandler->lastError(),
         QMessageBox::Ok, QMessageBox::NoButton});
}

void Lumaset::handleExportSelectedToCsvActionTriggered(bool)
{
    const QString path = DialogSeam::file({DialogSeam::FileDialog::SaveFile, this, tr("Save Selected To a CSV File"),
                                           proposedCsvPath(QStringLiteral("LMS2_Export.csv")), CSV_FILTER});
    if (path.isEmpty() || !m_csvHandler)
        return;
    initializeProgressDialogCSV();
    // The fixtures and supplies are passed as they are selected at this moment, after the file
    // dialog has closed; of the networks only the keys are needed.
    if (!m_csvHandler->createSelectedCsvExport(path, m_selectedFixtures, m_selectedSupplies,
                                               m_selectedNetworks.keys())) {
        closeProgress(m_progressDialog, "CSV Export Failed");
        showCsvSaveFailed(path);
    }
}

void Lumaset::handleImportCsvActionTriggered(bool)
{
    const QString path = DialogSeam::file({DialogSeam::FileDialog::OpenFile, this, tr("Select a CSV File"),
                                           UserSettings().getDefaultDirectory(), QStringLiteral("CSV Files (*.csv)")});
    // The file dialog lets the user type a name, so the ending is tested again here. A path that
    // does not end in ".csv" is dropped without a message.
    if (path.isEmpty() || !m_csvHandler || !path.endsWith(QLatin1String(".csv")))
        return;
    initializeProgressDialogCSV();
    // Only a failed import closes the progress dialog here, and no box follows, unlike the failed
    // exports.
    if (!m_csvHandler->importFromCsv(path))
        closeProgress(m_progressDialog, "CSV Import Failed");
}
