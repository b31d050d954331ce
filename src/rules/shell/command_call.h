#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace glintdeck {

// One member of a call's arguments as a command can take it: a boolean, a string, or a value of
// any other JSON kind (monostate), which no command takes and which is reported as mistyped.
using CommandArg = std::variant<std::monostate, bool, std::string>;

// What the page passed, as the shell read it from its JSON: whether it was an object, and that
// object's members by name; the JSON text itself stays with the shell.
struct CommandArgs {
    bool isObject = false;
    std::map<std::string, CommandArg, std::less<>> members;
};

// One page command call. The responder is one-shot: the first answer wins and later ones
// are dropped, and a call dropped without an answer is rejected so the page never waits forever.
class CommandCall {
public:
    using Responder = std::function<void(bool ok, const std::string& jsonOrText)>;

    // `args` is whatever the page passed; only a command that decodes an argument requires an
    // object, so a command without arguments ignores it.
    CommandCall(std::string name, CommandArgs args, std::string windowLabel, Responder responder);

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
    const CommandArg* member(const char* key);

    std::string name_;
    CommandArgs args_;
    std::string windowLabel_;
    std::shared_ptr<Answer> answer_;
};

// Returns true when the call is one of the handler's commands (it then answers it exactly once);
// false leaves the call to the shell, which rejects it as unknown.
using CommandHandler = std::function<bool(CommandCall& call)>;

// The windows that may call a command, as config::CommandCaller bits (controls/commands.h gives the
// program's); 0 for a name that is no command.
using CommandCallers = unsigned (*)(std::string_view name);

// The shell's own rejection texts, shared by every shell so pages see one wording.
std::string unknownCommandText(const std::string& name);
std::string argumentErrorText(const std::string& command, const std::string& key, const std::string& problem);
std::string notAllowedText(const std::string& command, const std::string& windowLabel);

} // namespace glintdeck
