#pragma once

#include <string>

namespace glintdeck {

// One diagnostic line on standard error: the program's prefix, the message, a line end,
// written with a single call so lines of different threads never interleave.
void logLine(const std::string& message);

// Shortest decimal text that reads back to the same double ("2", "1.5", "0.1").
std::string shortestDouble(double v);

} // namespace glintdeck
