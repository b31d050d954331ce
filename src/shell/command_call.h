#pragma once

#include <QJsonValue>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glintdeck {

// One page command call. The responder is one-shot: the first answer wins and later ones
// are dropped, and a call dropped without an answer is rejected so the page never waits forever.
class CommandCall {
public:
    using Responder = std::function<void(bool ok, const std::string& jsonOrText)>;

    // `args` is whatever the page passed; only a command that decodes an argument requires an
    // object, so a command without arguments ignores it.
    CommandCall(std::string name, QJsonValue args, std::string windowLabel, Responder responder);

    const std::string& name() const { return name_; }
    const std::string& windowLabel() const { return windowLabel_; }

    // Argument decoding belongs to the shell: on arguments that are not an object, or a missing
    // or mistyped member, the call is rejected here with a message naming the argument and the
    // command, and nullopt returned.
    std::optional<std::string> stringArg(const char* key);
    std::optional<bool> boolArg(const char* key);

    void resolveJson(const std::string& json); // json: a complete JSON text ("null", "true")
    void resolveNull() { resolveJson("null"); }
    void resolveBool(bool v) { resolveJson(v ? "true" : "false"); }
    void reject(const std::string& text);
    bool answered() const;

private:
    struct Answer;
    std::optional<QJsonValue> member(const char* key);

    std::string name_;
    QJsonValue args_;
    std::string windowLabel_;
    std::shared_ptr<Answer> answer_;
};

// Returns true when the call is one of the handler's commands (it then answers it exactly once);
// false leaves the call to the shell, which rejects it as unknown.
using CommandHandler = std::function<bool(CommandCall& call)>;

// What a page may send at most: a longer name or larger arguments are refused unread and never
// echoed back.
inline constexpr qsizetype kMaxCommandNameLength = 64;         // characters
inline constexpr qsizetype kMaxCommandArgsBytes = 64 * 1024;  // the arguments' JSON text, UTF-8

// The shell's part of one page call, answered exactly once through `responder`: the limits
// above, then the calling window's own commands (`allowed`, its window-table entry's list), then
// the handler; a name the handler does not take is not found.
void routeCommand(const QString& command, const QString& argsJson, const std::string& windowLabel,
                  const char* allowed, const CommandHandler& handler, CommandCall::Responder responder);

// Whether `name` is one of the space-separated names of `list`.
bool commandListed(const char* list, const std::string& name);

// The arguments as the page bridge sends them, a JSON text of any kind; undefined when the text
// is no JSON at all.
QJsonValue parseCommandArgs(const QString& json);

// The shell's own rejection texts, shared by every shell so pages see one wording.
std::string unknownCommandText(const std::string& name);
std::string argumentErrorText(const std::string& command, const std::string& key, const std::string& problem);
std::string notAllowedText(const std::string& command, const std::string& windowLabel);

} // namespace glintdeck
