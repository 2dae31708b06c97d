/*
 * Swallows the spin box's timer events, which would otherwise drive auto-repeat.
 */
#include "DmxMapChannelSpinBox.h"

#include <QTimerEvent>

DmxMapChannelSpinBox::DmxMapChannelSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
}

void DmxMapChannelSpinBox::timerEvent(QTimerEvent *event)
{
    event->accept();
}
