#pragma once

#include "platform/keyboard_source.h"

namespace glintdeck {

// Whether a keyboard source watches for what makes keys private (prompts, lockers, grabs). The
// program always does. Without the watch keys are never private: that serves only to measure
// what the watch costs.
enum class PrivacyWatch { on, off };

// A source on its own connection to the named X display (nullptr: $DISPLAY); none when the
// server cannot be reached.
std::unique_ptr<KeyboardSource> createX11KeyboardSource(const char* displayName, PrivacyWatch watch);

} // namespace glintdeck
