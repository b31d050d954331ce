#pragma once

#include "base/status.h"
#include "choosable_keys.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace glintdeck {

// Keys are named by names of our own, those of the table of choosable keys (pages/keys.js, made
// into kChoosableKeys by the build), and so are the modifiers (its kModifiers, whose places give
// the Modifier bits); each platform maps them to its own key codes and masks, so none has to read
// another's names. The keys of the table that may be a shortcut alone, the function keys,
// are the program's own hotkeys by default.

// The row of the choosable key of this name; none for any other name.
constexpr const ChoosableKey* choosableKey(std::string_view name) {
    for (const ChoosableKey& key : kChoosableKeys)
        if (key.name == name) return &key;
    return nullptr;
}

struct Shortcut {
    std::string key;         // the name of a choosable key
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
    // Gives the key back to the window system; one not registered is no error. A press already
    // reported still gets its release.
    virtual Status unregisterShortcut(const Shortcut& shortcut) = 0;
};

} // namespace glintdeck
