#include "controls/shortcut_bindings.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "controls/actions.h"
#include "data/shortcut_choices.h"

#include <algorithm>

namespace glintdeck {

namespace {

std::optional<Shortcut> defaultKey(const Action& action) {
    if (!action.key) return std::nullopt;
    return Shortcut{action.key, ModNone};
}

bool isDefault(const Action& action, const std::optional<Shortcut>& key) {
    const std::optional<Shortcut> fallback = defaultKey(action);
    if (!key || !fallback) return !key && !fallback;
    return sameCombination(*key, *fallback);
}

std::vector<std::string> bindableActions() {
    std::vector<std::string> ids;
    for (const Action& action : kActions)
        if (action.title) ids.emplace_back(action.id);
    return ids;
}

void writeKey(JsonWriter& json, const std::optional<Shortcut>& key) {
    if (key) json.value(keyCombinationText(*key));
    else json.null();
}

} // namespace

ShortcutBindings::ShortcutBindings() {
    for (const Action& action : kActions)
        if (action.title) bindings_.push_back({action.id, defaultKey(action), action.key != nullptr});
}

Status ShortcutBindings::start(GlobalShortcuts& service, const std::string& appDir) {
    service_ = &service;
    appDir_ = appDir;
    const ShortcutFileReading reading = readShortcuts(appDir, bindableActions());
    for (const std::string& problem : reading.problems) logLine(problem);

    bindings_.clear();
    for (const Action& action : kActions) {
        if (!action.title) continue;
        Binding binding{action.id, defaultKey(action), false};
        const auto chosen = std::find_if(reading.choices.begin(), reading.choices.end(),
                                         [&](const ShortcutChoice& c) { return c.first == action.id; });
        if (chosen != reading.choices.end()) binding.key = chosen->second;
        // A default key the file gives another action is that action's: one key, one action.
        const bool givenAway =
            chosen == reading.choices.end() && binding.key &&
            std::any_of(reading.choices.begin(), reading.choices.end(), [&](const ShortcutChoice& c) {
                return c.second && sameCombination(*c.second, *binding.key);
            });
        if (givenAway) binding.key.reset();
        if (binding.key) {
            const Status s = service.registerShortcut(*binding.key);
            if (!s && isDefault(action, binding.key)) return s;
            if (!s) logLine("the key chosen for " + std::string(action.id) + " is left unbound: " + s.error());
            binding.taken = s.ok();
        }
        bindings_.push_back(binding);
    }
    return Status::success();
}

std::string ShortcutBindings::actionOf(const Shortcut& shortcut) const {
    for (const Binding& b : bindings_)
        if (b.taken && b.key && sameCombination(*b.key, shortcut)) return b.action;
    return {};
}

std::string ShortcutBindings::pressed(const Shortcut& shortcut) {
    const std::string text = keyCombinationText(shortcut);
    const std::string action = actionOf(shortcut);
    held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const auto& h) { return h.first == text; }), held_.end());
    if (!action.empty()) held_.emplace_back(text, action);
    return action;
}

std::string ShortcutBindings::released(const Shortcut& shortcut) {
    const std::string text = keyCombinationText(shortcut);
    const auto held = std::find_if(held_.begin(), held_.end(), [&](const auto& h) { return h.first == text; });
    if (held == held_.end()) return actionOf(shortcut);
    const std::string action = held->second;
    held_.erase(held);
    return action;
}

std::string ShortcutBindings::keyText(const std::string& action) const {
    const Binding* b = binding(action);
    return b && b->key && b->taken ? keyCombinationText(*b->key) : std::string();
}

const ShortcutBindings::Binding* ShortcutBindings::binding(const std::string& action) const {
    for (const Binding& b : bindings_)
        if (b.action == action) return &b;
    return nullptr;
}

void ShortcutBindings::record(bool on) {
    ++recordingTerm_;
    if (on) {
        if (!recording_ && service_) {
            for (const Binding& b : bindings_)
                if (b.key && b.taken) service_->unregisterShortcut(*b.key);
            recording_ = true;
        }
        if (recording_ && later_)
            later_(kRecordingLimit, [this, term = recordingTerm_] {
                if (term == recordingTerm_) record(false);
            });
        return;
    }
    if (!recording_) return;
    recording_ = false;
    bool lost = false;
    for (Binding& b : bindings_) {
        if (!b.key || !b.taken) continue;
        if (const Status s = service_->registerShortcut(*b.key); !s) {
            logLine("the key of " + b.action + " is left unbound: " + s.error());
            b.taken = false;
            lost = true;
        }
    }
    if (lost && changed_) changed_();
}

Status ShortcutBindings::set(const std::string& action, const std::optional<Shortcut>& key) {
    record(false);
    const auto target = std::find_if(bindings_.begin(), bindings_.end(), [&](const Binding& b) { return b.action == action; });
    if (!service_ || target == bindings_.end()) return Status::failure("no action " + action + " has a key");
    if (key && !leavesTypingAlone(*key)) return Status::failure(kTypingKeyRefusal);
    for (const Binding& other : bindings_) {
        if (&other == &*target || !other.key || !key || !sameCombination(*other.key, *key)) continue;
        const Action* owner = actionById(other.action);
        return Status::failure("already used for " + std::string(owner && owner->title ? owner->title : other.action.c_str()));
    }
    const bool same = key && target->key && sameCombination(*key, *target->key);
    if ((same && target->taken) || (!key && !target->key)) return Status::success();

    // A key chosen again that was not had before is asked for once more.
    if (key && !service_->registerShortcut(*key)) return Status::failure("taken by another program");
    std::vector<ShortcutChoice> choices;
    for (const Binding& b : bindings_) choices.emplace_back(b.action, &b == &*target ? key : b.key);
    if (Status s = writeShortcuts(appDir_, choices); !s) {
        if (key) service_->unregisterShortcut(*key);
        return s;
    }
    if (target->key && target->taken && !same) service_->unregisterShortcut(*target->key);
    target->key = key;
    target->taken = key.has_value();
    if (changed_) changed_();
    return Status::success();
}

std::string ShortcutBindings::json() const {
    JsonWriter json;
    json.beginObject().key("keys").beginObject();
    for (const Binding& b : bindings_) writeKey(json.key(b.action), b.key);
    json.endObject().key("defaults").beginObject();
    for (const Binding& b : bindings_) {
        const Action* action = actionById(b.action);
        writeKey(json.key(b.action), action ? defaultKey(*action) : std::nullopt);
    }
    json.endObject().key("titles").beginObject();
    for (const Binding& b : bindings_) {
        const Action* action = actionById(b.action);
        json.member(b.action, action && action->title ? action->title : b.action.c_str());
    }
    json.endObject().key("notTaken").beginArray();
    for (const Binding& b : bindings_)
        if (b.key && !b.taken) json.value(b.action);
    return json.endArray().endObject().take();
}

} // namespace glintdeck
