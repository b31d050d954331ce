#include "data/kept_settings.h"

#include "base/log.h"
#include "data/app_data.h"
#include "data/choice_lines.h"
#include "platform/posix_file.h"

#include <algorithm>
#include <optional>

namespace glintdeck {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool holds(const std::vector<KeptValue>& values, std::string_view key) {
    return std::any_of(values.begin(), values.end(), [&](const KeptValue& v) { return v.first == key; });
}

} // namespace

std::string keptValueRefusal(std::string_view key, std::string_view value) {
    if (key.empty() || key.size() > kKeptKeyLimit || !isLetter(key.front()) ||
        !std::all_of(key.begin(), key.end(), [](char c) { return isLetter(c) || isDigit(c); }))
        return "not a setting key";
    if (value.size() > kKeptValueLimit) return "the value is too long";
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
        return "the value is not printable text";
    return {};
}

KeptSettingsReading keptSettingsFromText(const std::string& text) {
    KeptSettingsReading reading;
    reading.remembering = true;
    for (const std::string_view line : choiceLines(text)) {
        const size_t equals = line.find('=');
        std::string why;
        if (equals == std::string_view::npos) {
            why = "not key=value";
        } else {
            const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
            why = keptValueRefusal(key, value);
            if (why.empty() && holds(reading.values, key)) why = "the key is named twice";
            if (why.empty() && reading.values.size() == kKeptCountLimit) why = "too many settings";
            if (why.empty()) reading.values.emplace_back(std::string(key), std::string(value));
        }
        if (!why.empty()) {
            reading.values.clear();
            reading.problem = "kept settings: the defaults hold, the file's line " + quotedLine(line) + " is refused: " + why;
            return reading;
        }
    }
    return reading;
}

KeptSettingsReading readKeptSettings(const std::string& appDir) {
    if (!appDataDirRefusal(appDir).empty()) return {};
    const std::string path = posix_file::join(appDir, kKeptSettingsFile);
    std::optional<std::string> content;
    if (std::string err = posix_file::readFile(path, content); !err.empty())
        return {true, {}, "kept settings: the defaults hold, the file cannot be read: " + err};
    if (content) return keptSettingsFromText(*content);
    // Something is there that is no small regular file: the user asked for the values to be kept,
    // but none can be read.
    if (posix_file::exists(path)) return {true, {}, "kept settings: the defaults hold, the file is not a small regular file"};
    return {};
}

std::string keptSettingsText(const std::vector<KeptValue>& values) {
    std::string text;
    for (const auto& [key, value] : values) text += key + "=" + value + "\n";
    return text;
}

Status writeKeptSettings(const std::string& appDir, const std::vector<KeptValue>& values) {
    if (int err = makeAppDataDir(appDir)) return Status::failure("create app data dir: " + posix_file::errorText(err));
    if (std::string why = appDataDirRefusal(appDir); !why.empty()) return Status::failure("create app data dir: " + why);
    if (std::string err = posix_file::replaceFile(posix_file::join(appDir, kKeptSettingsFile), keptSettingsText(values));
        !err.empty())
        return Status::failure("write kept settings: " + err);
    return Status::success();
}

Status forgetKeptSettings(const std::string& appDir) {
    if (int err = posix_file::removeFile(posix_file::join(appDir, kKeptSettingsFile)))
        return Status::failure("remove kept settings: " + posix_file::errorText(err));
    return Status::success();
}

KeptSettingsReading KeptSettings::read() {
    KeptSettingsReading reading = readKeptSettings(appDir_);
    if (!reading.problem.empty() && reading.problem != reported_) logLine(reading.problem);
    reported_ = reading.problem;
    return reading;
}

Result<bool> KeptSettings::remember(bool on) {
    if (!on) {
        // Nothing is read from a refused folder, and nothing in it is changed.
        if (appDataDirRefusal(appDir_).empty())
            if (Status s = forgetKeptSettings(appDir_); !s) return Result<bool>::failure(s.error());
        return Result<bool>::value(false);
    }
    const KeptSettingsReading reading = read();
    if (Status s = writeKeptSettings(appDir_, reading.values); !s) return Result<bool>::failure(s.error());
    return Result<bool>::value(true);
}

Status KeptSettings::keep(const std::string& key, const std::string& value) {
    if (std::string why = keptValueRefusal(key, value); !why.empty()) return Status::failure(key + ": " + why);
    KeptSettingsReading reading = read();
    if (!reading.remembering) return Status::failure("the settings are not being remembered");
    std::vector<KeptValue>& values = reading.values;
    auto held = std::find_if(values.begin(), values.end(), [&](const KeptValue& v) { return v.first == key; });
    if (held != values.end()) {
        held->second = value;
    } else {
        if (values.size() == kKeptCountLimit) return Status::failure("too many settings");
        values.emplace_back(key, value);
    }
    return writeKeptSettings(appDir_, values);
}

} // namespace glintdeck
