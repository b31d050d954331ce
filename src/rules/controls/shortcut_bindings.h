#pragma once

#include "base/status.h"
#include "platform/global_shortcuts.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glintdeck {

// The key each action of the action table is on now, whether the window system gave it to the
// program, and the user's changes to them, kept in the shortcuts file. Main thread.
class ShortcutBindings {
public:
    struct Binding {
        std::string action;           // an action table id
        std::optional<Shortcut> key;  // none: the action has no key
        bool taken = false;           // the key is the program's: its presses reach the action
    };

    // The default keys, as they are once start() has taken them.
    ShortcutBindings();

    // Reads the user's choices and registers every key, in the action table's order. A default key
    // that cannot be had fails, which ends start-up; a key the user chose that another program
    // holds is left unbound with one line on standard error. Each bad line of the file is named
    // there once, and then the defaults hold.
    Status start(GlobalShortcuts& service, const std::string& appDir);

    // The action whose key was pressed: empty for a key no action has taken.
    std::string actionOf(const Shortcut& shortcut) const;
    // The action a press starts, kept until that key's release, which ends the same action even
    // when the key was given to another action meanwhile.
    std::string pressed(const Shortcut& shortcut);
    std::string released(const Shortcut& shortcut);
    // The key in force for `action`, as text: empty when it has none the program holds.
    std::string keyText(const std::string& action) const;
    const Binding* binding(const std::string& action) const;
    const std::vector<Binding>& bindings() const { return bindings_; }

    // Puts `action` on `key` (none: no key) at once: the new key is taken before the old one is
    // given back, and the choice is kept in the file. Refused, with the old key kept: "taken by
    // another program", "already used for <title>", an action the table has no key for, a file
    // that cannot be written.
    Status set(const std::string& action, const std::optional<Shortcut>& key);

    // Called after every change, to relabel what shows the keys.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

    // While a key field of the settings page records, every key is given back to the window
    // system, so that the field hears even the keys the program holds. The keys are taken again
    // at record(false), at any change of a key, and at the latest kRecordingLimit after the last
    // record(true), so a page that reloads or goes away mid-recording never leaves the program
    // without its keys. A key another program took meanwhile is left unbound, as at start-up.
    using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;
    static constexpr std::chrono::milliseconds kRecordingLimit{12000};
    void scheduleWith(Scheduler later) { later_ = std::move(later); }
    void record(bool on);
    bool recording() const { return recording_; }

    // {"keys":{action:"Key" or null,…},"defaults":{…},"titles":{…},"notTaken":[action,…]}, in the
    // action table's order.
    std::string json() const;

private:
    GlobalShortcuts* service_ = nullptr;
    std::string appDir_;
    std::vector<Binding> bindings_;
    std::function<void()> changed_;
    Scheduler later_;
    bool recording_ = false;
    uint64_t recordingTerm_ = 0;  // which record(true) the pending limit belongs to
    std::vector<std::pair<std::string, std::string>> held_;  // key text → action, press not yet released
};

} // namespace glintdeck
