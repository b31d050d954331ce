#pragma once

#include "shell/status.h"

#include <functional>
#include <memory>
#include <string>

namespace glintdeck {

enum Modifier : unsigned { ModNone = 0, ModShift = 1, ModControl = 2, ModAlt = 4, ModSuper = 8 };

struct Shortcut {
    std::string key;         // "F1" … "F6"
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
