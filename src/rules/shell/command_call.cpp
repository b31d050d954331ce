#include "shell/command_call.h"

#include "page_vocabulary.h"

#include <string_view>

namespace glintdeck {

struct CommandCall::Answer {
    Responder responder;
    bool done = false;

    void send(bool ok, const std::string& payload) {
        if (done) return;
        done = true;
        if (responder) responder(ok, payload);
    }
    ~Answer() {
        if (!done && responder) responder(false, "command was dropped without an answer");
    }
};

CommandCall::CommandCall(std::string name, CommandArgs args, std::string windowLabel, Responder responder)
    : name_(std::move(name)), args_(std::move(args)), windowLabel_(std::move(windowLabel)),
      answer_(std::make_shared<Answer>()) {
    answer_->responder = std::move(responder);
}

const CommandArg* CommandCall::member(const char* key) {
    if (!args_.isObject) {
        reject(argumentErrorText(name_, "args", "expected an object"));
        return nullptr;
    }
    const auto it = args_.members.find(std::string_view(key));
    if (it == args_.members.end()) {
        reject(argumentErrorText(name_, key, "missing required key"));
        return nullptr;
    }
    return &it->second;
}

std::optional<std::string> CommandCall::stringArg(const char* key) {
    const CommandArg* v = member(key);
    if (!v) return std::nullopt;
    if (!std::holds_alternative<std::string>(*v)) {
        reject(argumentErrorText(name_, key, "expected a string"));
        return std::nullopt;
    }
    return std::get<std::string>(*v);
}

std::optional<bool> CommandCall::boolArg(const char* key) {
    const CommandArg* v = member(key);
    if (!v) return std::nullopt;
    if (!std::holds_alternative<bool>(*v)) {
        reject(argumentErrorText(name_, key, "expected a boolean"));
        return std::nullopt;
    }
    return std::get<bool>(*v);
}

void CommandCall::resolveJson(const std::string& json) { answer_->send(true, json); }
void CommandCall::reject(const std::string& text) { answer_->send(false, text); }
bool CommandCall::answered() const { return answer_->done; }

std::string notAllowedText(const std::string& command, const std::string& windowLabel) {
    return "command " + command + " is not allowed in the " + windowLabel + " window";
}

// The pages' text (pages/events.js), which the stand-in bridge of the page tests reads too.
constexpr std::string_view kUnknownCommand = vocabulary::texts::unknownCommand;
static_assert(kUnknownCommand.find("%s") != std::string_view::npos, "texts.unknownCommand has %s where the name goes");

std::string unknownCommandText(const std::string& name) {
    std::string text(kUnknownCommand);
    return text.replace(text.find("%s"), 2, name);
}

std::string argumentErrorText(const std::string& command, const std::string& key, const std::string& problem) {
    return "invalid args `" + key + "` for command `" + command + "`: " + problem;
}

} // namespace glintdeck
