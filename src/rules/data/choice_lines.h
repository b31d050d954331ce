#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glintdeck {

// The lines of a choice file (`name=value` lines), as every reader of one takes them: a carriage
// return before the newline is dropped and blank lines are skipped. The views point into `text`.
std::vector<std::string_view> choiceLines(std::string_view text);

// A line as a diagnostic names it: as it stands, cut short and without control characters, so one
// bad byte cannot garble standard error.
std::string quotedLine(std::string_view line);

} // namespace glintdeck
