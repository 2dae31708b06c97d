#pragma once

// Shared by the review render tools: one widget grabbed to one PNG.

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QTextStream>
#include <QWidget>

namespace RenderSave {

// Shows widget, runs the event loop settleRounds times, grabs it and writes
// it to path; says on stdout what was written, on stderr what was not.
inline bool save(QWidget &widget, const QString &path, int settleRounds = 1)
{
    widget.show();
    for (int i = 0; i < settleRounds; ++i)
        QCoreApplication::processEvents();
    const QImage image = widget.grab().toImage();
    const bool ok = image.save(path);
    QTextStream(ok ? stdout : stderr) << (ok ? "wrote " : "cannot write ") << path << " (" << image.width() << " x "
                                      << image.height() << ")\n";
    return ok;
}

} // namespace RenderSave
