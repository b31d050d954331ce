#include "shell/command_call.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

std::string unknownCommandText(const std::string& name) { return "command " + name + " not found"; }

std::string argumentErrorText(const std::string& command, const std::string& key, const std::string& problem) {
    return "invalid args `" + key + "` for command `" + command + "`: " + problem;
}

} // namespace glintdeck
