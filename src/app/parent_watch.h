#pragma once
// A secondary window must not outlive the main window that started it: a
// full-screen window above the others with nobody to close it would take all
// input. Besides the window link (whose drop ends the child), the system
// ends the child when its parent process dies.

#include <QtGlobal>

namespace quorvel {

// Asks the system to end this process when its parent dies. False when the
// parent is already gone: it is no longer `expectedParent` (0: not checked),
// so the caller ends at once.
bool endWithParent(qint64 expectedParent);

} // namespace quorvel
