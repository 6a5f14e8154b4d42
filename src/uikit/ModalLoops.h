#pragma once

// A logout, Ctrl+C or "exit" can come while a menu, dialog or message box runs its
// own event loop. Closing the main window under it deletes what that loop's caller
// still uses once it returns. These end such loops first (as if cancelled) and act
// only when they have all returned.

#include <functional>

class QObject;

namespace uikit {

// One pass: closes open popups and cancels the topmost modal window or dialog.
void CancelModalWindows();

// Whether an event loop runs inside the program's main loop on this thread.
bool InNestedEventLoop();

// Runs action on context's thread once no nested event loop is left, cancelling
// modal windows until then; after timeoutMs it runs anyway. Not at all when
// context dies first.
void AfterModalLoops(QObject* context, std::function<void()> action, int timeoutMs = 3000);

} // namespace uikit
