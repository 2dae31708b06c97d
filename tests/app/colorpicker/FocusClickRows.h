#pragma once

#include <QtTest>

// Rows for a click that gives a canvas the focus: the button and modifiers of
// the first press and whether that press edits already.
inline void addFocusClickRows()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("firstPressEdits");
    QTest::newRow("left") << int(Qt::LeftButton) << 0 << true;
    QTest::newRow("left with shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << true;
    QTest::newRow("left with control") << int(Qt::LeftButton) << int(Qt::ControlModifier) << false;
    QTest::newRow("right") << int(Qt::RightButton) << 0 << false;
}
