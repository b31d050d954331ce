#pragma once

#include "base/status.h"

#include <functional>
#include <string>

namespace glintdeck {

// The user's choice of an overlay on every monitor rather than on the primary one only: a file
// of this name in the application data folder. Only the text "on" (white space around it aside)
// means on; any other text, no file, or a file that cannot be read means off, and so does anything
// but a regular file of at most 4 KiB, or a file in a refused application data folder.
inline constexpr const char* kAllDisplaysFile = "all-displays";

bool allDisplaysFromText(const std::string& text);
bool readAllDisplays(const std::string& appDir);
// Replaces the file as a whole, so a reader never sees half of it. Errors: "create app data dir: …",
// "write all-displays choice: …".
Status writeAllDisplays(const std::string& appDir, bool enabled);

// Carries a change of the choice from the command that makes it to the overlays that follow it:
// the command handler exists before the overlays do. Main thread.
class AllDisplaysSwitch {
public:
    void follow(std::function<void(bool)> apply) { apply_ = std::move(apply); }
    void changed(bool enabled) {
        if (apply_) apply_(enabled);
    }

private:
    std::function<void(bool)> apply_;
};

} // namespace glintdeck
