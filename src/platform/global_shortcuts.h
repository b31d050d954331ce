#pragma once

#include "base/status.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace glintdeck {

enum Modifier : unsigned { ModNone = 0, ModShift = 1, ModControl = 2, ModAlt = 4, ModSuper = 8 };

// The keys a shortcut can be made of, by names of our own (those of the key table); each platform
// maps them to its own key codes, so none has to read another's key names.
inline constexpr std::array<std::string_view, 12> kShortcutKeys = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                                   "F7", "F8", "F9", "F10", "F11", "F12"};

struct Shortcut {
    std::string key;         // one of kShortcutKeys
    unsigned modifiers = 0;  // Modifier bits
};

enum class ShortcutState { Pressed, Released };

// Called for every press and release of a registered shortcut, on whatever thread the service
// delivers them. A handler must not wait for a thread that may be waiting in registerShortcut.
using ShortcutHandler = std::function<void(const Shortcut&, ShortcutState)>;

class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // Fails with a readable text when the key cannot be had (another program holds it).
    virtual Status registerShortcut(const Shortcut& shortcut) = 0;
};

} // namespace glintdeck
