#pragma once

#include "base/status.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glintdeck {

// The tuning values of the settings page, kept only while the user asks for it: a file of this
// name in the application data folder, one line `key=value` each. Whether it exists is the
// choice itself. What the keys and values mean is the pages' (pages/settings_schema.js): they
// check every value before they apply it, so this side keeps the text sound and small, not
// meaningful.
inline constexpr const char* kKeptSettingsFile = "settings";

// A key is a letter then letters or digits, up to 32; a value is printable ASCII up to 32
// characters (numbers, colours, choices, true and false); at most 48 of them, each key once.
// With those bounds the whole file stays under the small-file limit it is read to.
inline constexpr size_t kKeptKeyLimit = 32;
inline constexpr size_t kKeptValueLimit = 32;
inline constexpr size_t kKeptCountLimit = 48;

using KeptValue = std::pair<std::string, std::string>;

// Empty when the pair can be kept; otherwise why not ("not a setting key", …).
std::string keptValueRefusal(std::string_view key, std::string_view value);

struct KeptSettingsReading {
    bool remembering = false;       // the file is there (even when its values are discarded)
    std::vector<KeptValue> values;  // in the file's order; empty whenever a line is bad
    std::string problem;            // why the values were discarded, or empty
};

// Every line must be `key=value` as keptValueRefusal allows, each key once; blank lines count for
// nothing. One bad line discards the whole file: the defaults hold.
KeptSettingsReading keptSettingsFromText(const std::string& text);
// No file, or a refused folder, means not remembering; anything but a small regular file there
// means remembering with the defaults, and says why.
KeptSettingsReading readKeptSettings(const std::string& appDir);
std::string keptSettingsText(const std::vector<KeptValue>& values);
// Replaces the file as a whole. Errors: "create app data dir: …", "write kept settings: …".
Status writeKeptSettings(const std::string& appDir, const std::vector<KeptValue>& values);
// No file afterwards; none before is no error. Errors: "remove kept settings: …".
Status forgetKeptSettings(const std::string& appDir);

// The commands' view of the file: read afresh each time (it is small, and read only when a page
// loads or a value is kept), its problem reported once however often it is read. Main thread.
class KeptSettings {
public:
    // `appDir` is the context's, which a test may point elsewhere once this exists.
    explicit KeptSettings(const std::string& appDir) : appDir_(appDir) {}
    // A copy would go on naming the folder of the context it was copied from.
    KeptSettings(const KeptSettings&) = delete;
    KeptSettings& operator=(const KeptSettings&) = delete;
    KeptSettingsReading read();
    // On: the file is written with the values it holds (none at first); off: it is removed. Returns
    // whether the values are being remembered afterwards.
    Result<bool> remember(bool on);
    // Only while remembering: the file is written again with the value in it.
    Status keep(const std::string& key, const std::string& value);

private:
    const std::string& appDir_;
    std::string reported_;
};

} // namespace glintdeck
