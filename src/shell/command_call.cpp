#include "shell/command_call.h"

#include <QJsonValue>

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

CommandCall::CommandCall(std::string name, QJsonObject args, std::string windowLabel, Responder responder)
    : name_(std::move(name)), args_(std::move(args)), windowLabel_(std::move(windowLabel)),
      answer_(std::make_shared<Answer>()) {
    answer_->responder = std::move(responder);
}

std::optional<std::string> CommandCall::stringArg(const char* key) {
    const QJsonValue v = args_.value(QLatin1String(key));
    if (v.isUndefined()) {
        reject(argumentErrorText(name_, key, "missing required key"));
        return std::nullopt;
    }
    if (!v.isString()) {
        reject(argumentErrorText(name_, key, "expected a string"));
        return std::nullopt;
    }
    return v.toString().toStdString();
}

std::optional<bool> CommandCall::boolArg(const char* key) {
    const QJsonValue v = args_.value(QLatin1String(key));
    if (v.isUndefined()) {
        reject(argumentErrorText(name_, key, "missing required key"));
        return std::nullopt;
    }
    if (!v.isBool()) {
        reject(argumentErrorText(name_, key, "expected a boolean"));
        return std::nullopt;
    }
    return v.toBool();
}

void CommandCall::resolveJson(const std::string& json) { answer_->send(true, json); }
void CommandCall::reject(const std::string& text) { answer_->send(false, text); }
bool CommandCall::answered() const { return answer_->done; }

std::string unknownCommandText(const std::string& name) { return "command " + name + " not found"; }

std::string argumentErrorText(const std::string& command, const std::string& key, const std::string& problem) {
    return "invalid args `" + key + "` for command `" + command + "`: " + problem;
}

} // namespace glintdeck
