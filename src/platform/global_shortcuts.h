#pragma once

#include "base/status.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace glintdeck {

enum Modifier : unsigned { ModNone = 0, ModShift = 1, ModControl = 2, ModAlt = 4, ModSuper = 8 };

// Keys are named by names of our own (the key table's for these); each platform maps them to its
// own key codes, so none has to read another's key names. The function keys: the program's own
// hotkeys by default, and the keys whose grab the keyboard source takes for the program's own.
inline constexpr std::array<std::string_view, 12> kShortcutKeys = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                                   "F7", "F8", "F9", "F10", "F11", "F12"};

// The keys a combination the user chooses can be made of: the function keys above, letters and
// digits (the layout's own, as printed on the key), and the keys of the navigation block.
inline constexpr std::array<std::string_view, 67> kCombinationKeys = {
    "F1",     "F2",   "F3",   "F4",     "F5",       "F6",    "F7",    "F8",   "F9",    "F10",  "F11",  "F12",
    "A",      "B",    "C",    "D",      "E",        "F",     "G",     "H",    "I",     "J",    "K",    "L",
    "M",      "N",    "O",    "P",      "Q",        "R",     "S",     "T",    "U",     "V",    "W",    "X",
    "Y",      "Z",    "0",    "1",      "2",        "3",     "4",     "5",    "6",     "7",    "8",    "9",
    "Space",  "Tab",  "Insert", "Delete", "Home",   "End",   "PageUp", "PageDown", "Up", "Down", "Left", "Right",
    "Pause",  "Print", "ScrollLock", "Enter", "Menu", "Comma", "Period"};

struct Shortcut {
    std::string key;         // one of kCombinationKeys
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
