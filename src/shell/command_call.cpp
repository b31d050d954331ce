#include "shell/command_call.h"

#include "app_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace glintdeck {

// Shared by all copies of a call, so the destructor's rejection comes only once the last copy is
// gone; a handler may keep a copy and answer later.
struct CommandCall::Answer {
    Responder responder;
    bool done = false;

    void send(bool ok, const std::string& payload) {
        if (done) return;
        // Set before the responder runs, so an answer given from inside it is dropped too.
        done = true;
        if (responder) responder(ok, payload);
    }
    ~Answer() {
        if (!done && responder) responder(false, "command was dropped without an answer");
    }
};

CommandCall::CommandCall(std::string name, QJsonValue args, std::string windowLabel, Responder responder)
    : name_(std::move(name)), args_(std::move(args)), windowLabel_(std::move(windowLabel)),
      answer_(std::make_shared<Answer>()) {
    answer_->responder = std::move(responder);
}

std::optional<QJsonValue> CommandCall::member(const char* key) {
    if (!args_.isObject()) {
        reject(argumentErrorText(name_, "args", "expected an object"));
        return std::nullopt;
    }
    const QJsonValue v = args_.toObject().value(QLatin1String(key));
    if (v.isUndefined()) {
        reject(argumentErrorText(name_, key, "missing required key"));
        return std::nullopt;
    }
    return v;
}

std::optional<std::string> CommandCall::stringArg(const char* key) {
    const std::optional<QJsonValue> v = member(key);
    if (!v) return std::nullopt;
    if (!v->isString()) {
        reject(argumentErrorText(name_, key, "expected a string"));
        return std::nullopt;
    }
    return v->toString().toStdString();
}

std::optional<bool> CommandCall::boolArg(const char* key) {
    const std::optional<QJsonValue> v = member(key);
    if (!v) return std::nullopt;
    if (!v->isBool()) {
        reject(argumentErrorText(name_, key, "expected a boolean"));
        return std::nullopt;
    }
    return v->toBool();
}

void CommandCall::resolveJson(const std::string& json) { answer_->send(true, json); }
void CommandCall::reject(const std::string& text) { answer_->send(false, text); }
bool CommandCall::answered() const { return answer_->done; }

QJsonValue parseCommandArgs(const QString& json) {
    // A document holds only an object or an array; wrapping the text takes any JSON value.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(json).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1) return QJsonValue(QJsonValue::Undefined);
    return doc.array().first();
}

bool commandListed(const char* list, const std::string& name) {
    // An empty name would otherwise match the gap between two adjacent spaces.
    if (!list || name.empty()) return false;
    const std::string names(list);
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find(' ', start);
        if (end == std::string::npos) end = names.size();
        // Whole names only: in "open close" the second pass compares characters 5 up to 10, so
        // "clo" does not match.
        if (names.compare(start, end - start, name) == 0) return true;
        start = end + 1;
    }
    return false;
}

void routeCommand(const QString& command, const QString& argsJson, const std::string& windowLabel,
                  const char* allowed, const CommandHandler& handler, CommandCall::Responder responder) {
    if (command.size() > kMaxCommandNameLength) {
        responder(false, "command name longer than " + std::to_string(kMaxCommandNameLength) + " characters");
        return;
    }
    const std::string name = command.toStdString();
    // A UTF-16 unit is at least one byte of UTF-8: a text that long need not be converted.
    if (argsJson.size() > kMaxCommandArgsBytes || argsJson.toUtf8().size() > kMaxCommandArgsBytes) {
        responder(false, "arguments of command " + name + " larger than " +
                             std::to_string(kMaxCommandArgsBytes / 1024) + " KiB");
        return;
    }
    if (!commandListed(allowed, name)) {
        // A name no window may call is no command at all, to every window alike.
        bool anywhere = false;
        for (const config::WindowConfig& cfg : config::kWindows) anywhere = anywhere || commandListed(cfg.commands, name);
        responder(false, anywhere ? notAllowedText(name, windowLabel) : unknownCommandText(name));
        return;
    }
    // Routed before anything is decoded: only a command that takes arguments looks at them.
    CommandCall call(name, parseCommandArgs(argsJson), windowLabel, std::move(responder));
    const bool handled = handler && handler(call);
    if (!handled && !call.answered()) call.reject(unknownCommandText(name));
}

std::string notAllowedText(const std::string& command, const std::string& windowLabel) {
    return "command " + command + " is not allowed in the " + windowLabel + " window";
}

std::string unknownCommandText(const std::string& name) { return "command " + name + " not found"; }

std::string argumentErrorText(const std::string& command, const std::string& key, const std::string& problem) {
    return "invalid args `" + key + "` for command `" + command + "`: " + problem;
}

} // namespace glintdeck
