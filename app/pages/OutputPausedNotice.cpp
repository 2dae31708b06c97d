/*
 * Builds a word-wrapped warning label that starts hidden and is shown or hidden by setPaused().
 */
#include "OutputPausedNotice.h"

OutputPausedNotice::OutputPausedNotice(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("outputPausedNotice"));
    setText(tr("Light output is paused: the lights show none of this. Resume it from the Network menu."));
    setWordWrap(true);
    setStyleSheet(QStringLiteral("QLabel { background: #FFF4CE; color: #5C4400; padding: 4px; }"));
    hide();
}

void OutputPausedNotice::setPaused(bool paused)
{
    // Kept separately because isVisible() is also false while the parent page is hidden.
    m_paused = paused;
    setVisible(paused);
}
