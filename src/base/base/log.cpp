#include "base/log.h"

#include <charconv>
#include <cstdio>
#include <unistd.h>

namespace glintdeck {

void logLine(const std::string& message) {
    const std::string line = "[oxlen-glintdeck] " + message + "\n";
    std::fflush(stderr);
    // write(2) on an unbuffered descriptor keeps each line whole even with several threads logging
    ssize_t off = 0;
    while (off < static_cast<ssize_t>(line.size())) {
        const ssize_t n = ::write(2, line.data() + off, line.size() - off);
        if (n <= 0) break;
        off += n;
    }
}

std::string shortestDouble(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace glintdeck
