#pragma once

namespace glintdeck {

// Names the calling thread for the system's tools (top, perf, /proc), so a profile of the
// program says which of its threads did the work. At most 15 characters are kept.
void nameCurrentThread(const char* name);

} // namespace glintdeck
