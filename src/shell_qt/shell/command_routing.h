#pragma once

#include "shell/command_call.h"

#include <QJsonValue>
#include <QString>
#include <string>

namespace glintdeck {

// What a page may send at most: a longer name or larger arguments are refused unread and never
// echoed back.
inline constexpr qsizetype kMaxCommandNameLength = 64;         // characters
inline constexpr qsizetype kMaxCommandArgsBytes = 64 * 1024;  // the arguments' JSON text, UTF-8

// The shell's part of one page call, answered exactly once through `responder`: the limits
// above, then whether the calling window (`caller`, from its window-table entry) is among the
// command's `callers`, then the handler; a name the handler does not take is not found.
void routeCommand(const QString& command, const QString& argsJson, const std::string& windowLabel, unsigned caller,
                  CommandCallers callers, const CommandHandler& handler, CommandCall::Responder responder);

// The arguments as the page bridge sends them, a JSON text of any kind; undefined when the text
// is no JSON at all.
QJsonValue parseCommandArgs(const QString& json);

// The arguments as a command reads them: an object's members by name, strings and booleans with
// their values, every other kind by name only.
CommandArgs commandArgs(const QJsonValue& args);

} // namespace glintdeck
