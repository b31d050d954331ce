#include "data/all_displays.h"

#include "data/app_data.h"
#include "platform/posix_file.h"

#include <optional>

namespace glintdeck {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

bool allDisplaysFromText(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.compare(begin, end - begin, "on") == 0;
}

bool readAllDisplays(const std::string& appDir) {
    if (!appDataDirRefusal(appDir).empty()) return false;
    std::optional<std::string> content;
    if (!posix_file::readFile(posix_file::join(appDir, kAllDisplaysFile), content).empty() || !content) return false;
    return allDisplaysFromText(*content);
}

Status writeAllDisplays(const std::string& appDir, bool enabled) {
    if (int err = makeAppDataDir(appDir)) return Status::failure("create app data dir: " + posix_file::errorText(err));
    if (std::string why = appDataDirRefusal(appDir); !why.empty()) return Status::failure("create app data dir: " + why);
    const std::string path = posix_file::join(appDir, kAllDisplaysFile);
    if (std::string err = posix_file::replaceFile(path, enabled ? "on\n" : "off\n"); !err.empty())
        return Status::failure("write all-displays choice: " + err);
    return Status::success();
}

} // namespace glintdeck
