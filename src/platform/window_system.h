#pragma once

#include <string>

namespace glintdeck {

// Settles which window system the program's windows use; called first thing, before any window
// library starts, so that its choice is the one that library reads. Returns a line for the log
// about the choice, or nothing to say; the caller writes it once the window system answered, so
// that a program that cannot run still says only why.
std::string chooseWindowSystem();

} // namespace glintdeck
