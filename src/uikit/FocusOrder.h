#pragma once

// Tab order of a window: the controls in the order a reader meets them, the
// skin's tree with each container's items in layout order, whenever and in
// whatever order they were built (a device page built later sits where it shows).

#include <QList>

class QWidget;

// The widgets Tab reaches under root: shown, enabled, taking Tab focus.
QList<QWidget*> TabChain(QWidget* root);
// The one after (or before) current, wrapping; the first (or last) when current is
// not in the chain; nullptr when the chain is empty.
QWidget* NextInTabChain(QWidget* root, QWidget* current, bool forward);
// Gives focus to the next (or previous) widget and scrolls it into view; false when
// there is none.
bool MoveTabFocus(QWidget* root, bool forward);
