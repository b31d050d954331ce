#include "shell/command_routing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace glintdeck {

QJsonValue parseCommandArgs(const QString& json) {
    // A document holds only an object or an array; wrapping the text takes any JSON value.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(json).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1) return QJsonValue(QJsonValue::Undefined);
    return doc.array().first();
}

CommandArgs commandArgs(const QJsonValue& args) {
    CommandArgs out;
    if (!args.isObject()) return out;
    out.isObject = true;
    const QJsonObject object = args.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        CommandArg& member = out.members[it.key().toStdString()];
        if (it->isString()) member = it->toString().toStdString();
        else if (it->isBool()) member = it->toBool();
    }
    return out;
}

void routeCommand(const QString& command, const QString& argsJson, const std::string& windowLabel, unsigned caller,
                  CommandCallers callers, const CommandHandler& handler, CommandCall::Responder responder) {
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
    const unsigned allowed = callers ? callers(name) : 0;
    if (!(allowed & caller)) {
        // A name no window may call is no command at all, to every window alike.
        responder(false, allowed ? notAllowedText(name, windowLabel) : unknownCommandText(name));
        return;
    }
    // Routed before anything is decoded: only a command that takes arguments looks at them.
    CommandCall call(name, commandArgs(parseCommandArgs(argsJson)), windowLabel, std::move(responder));
    const bool handled = handler && handler(call);
    if (!handled && !call.answered()) call.reject(unknownCommandText(name));
}

} // namespace glintdeck
