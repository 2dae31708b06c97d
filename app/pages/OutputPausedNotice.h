#pragma once

#include <QLabel>

// The line a page that shows light output carries while the output is
// paused (for a wall keypad, or from the Network menu): what the page
// shows then reaches no light. Hidden while the output runs.
class OutputPausedNotice : public QLabel
{
    Q_OBJECT

public:
    explicit OutputPausedNotice(QWidget *parent = nullptr);

    void setPaused(bool paused);
    bool paused() const { return m_paused; }

private:
    bool m_paused = false;
};
