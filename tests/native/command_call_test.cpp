#include "app_config.h"
#include "shell/command_call.h"
#include "shell/command_routing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace glintdeck;

namespace {

struct Answers {
    std::vector<std::pair<bool, std::string>> list;
    // The responder keeps a pointer to this object, so the Answers must stay in place and outlive
    // the call that holds it.
    CommandCall::Responder responder() {
        return [this](bool ok, const std::string& text) { list.emplace_back(ok, text); };
    }
};

// Text that is not a JSON object gives an empty object, so a typo in a literal would look like
// missing arguments.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

} // namespace

TEST(CommandCall, DecodingRejectsMissingAndMistypedArgumentsNamingArgumentAndCommand) {
    struct Case {
        const char* args;
        bool decodes;
    };
    const Case cases[] = {
        {R"({"enabled":true})", true},
        {R"({"enabled":false,"extra":"ignored"})", true},
        {R"({})", false},
        {R"({"enabled":"true"})", false},
        {R"({"enabled":1})", false},
        {R"({"enabled":null})", false},
    };
    for (const Case& c : cases) {
        // Declared before the call so that it outlives it: a call whose argument decoded is not
        // answered here, and its destructor still sends a rejection into this list.
        Answers answers;
        CommandCall call("autostart_set", commandArgs(json(c.args)), "settings", answers.responder());
        const auto v = call.boolArg("enabled");
        EXPECT_EQ(v.has_value(), c.decodes) << c.args;
        if (c.decodes) {
            // Read while the call is alive: decoding a good argument must not answer by itself.
            EXPECT_TRUE(answers.list.empty());
            continue;
        }
        ASSERT_EQ(answers.list.size(), 1u) << c.args;
        EXPECT_FALSE(answers.list[0].first);
        EXPECT_NE(answers.list[0].second.find("enabled"), std::string::npos);
        EXPECT_NE(answers.list[0].second.find("autostart_set"), std::string::npos);
    }
}

TEST(CommandCall, AnswersExactlyOnceAndADroppedCallIsRejected) {
    Answers answers;
    {
        // The inner scope ends the call before the answers are counted, so a second answer from
        // the destructor would show. The first answer wins; the later reject and resolveNull are
        // dropped.
        CommandCall call("is_onboarded", {}, "main", answers.responder());
        call.resolveBool(true);
        call.reject("too late");
        call.resolveNull();
        EXPECT_TRUE(call.answered());
    }
    ASSERT_EQ(answers.list.size(), 1u);
    EXPECT_EQ(answers.list[0], std::make_pair(true, std::string("true")));

    answers.list.clear();
    { CommandCall forgotten("complete_onboarding", {}, "onboarding", answers.responder()); }
    ASSERT_EQ(answers.list.size(), 1u);
    EXPECT_FALSE(answers.list[0].first);
}

TEST(CommandCall, ArgumentsArriveAsAnyJsonValue) {
    struct Case {
        const char* text;
        QJsonValue expected;
    };
    // Undefined marks text that is no JSON and differs from a JSON null: the text null gives Null,
    // the empty text gives Undefined. Two values in a row, as in 1,2, are no JSON either.
    const Case cases[] = {
        {"{}", QJsonObject()},
        {R"({"enabled":true})", QJsonObject{{"enabled", true}}},
        {"null", QJsonValue(QJsonValue::Null)},
        {"5", 5.0},
        {R"("x")", QStringLiteral("x")},
        {"[1]", QJsonArray{1}},
        {"", QJsonValue(QJsonValue::Undefined)},
        {"not json", QJsonValue(QJsonValue::Undefined)},
        {"1,2", QJsonValue(QJsonValue::Undefined)},
        {"]", QJsonValue(QJsonValue::Undefined)},
    };
    for (const Case& c : cases) EXPECT_EQ(parseCommandArgs(QString::fromUtf8(c.text)), c.expected) << c.text;
}

namespace {

// A command table of the test's own: the main window may call is_onboarded and big, another
// window autostart_set and open_external_url, and no other name is a command.
unsigned testCallers(std::string_view name) {
    if (name == "is_onboarded" || name == "big") return config::kOverlayCaller;
    if (name == "autostart_set" || name == "open_external_url") return config::kSettingsCaller;
    return 0;
}

// Routes one call from the main window over the test's table, with a handler that takes every
// name and records it; returns the answers and whether the handler ran.
struct Routed {
    Answers answers;
    std::vector<std::string> handled;
};

Routed route(const QString& command, const QString& args) {
    Routed r;
    routeCommand(command, args, "main", config::kOverlayCaller, testCallers, [&r](CommandCall& call) {
        r.handled.push_back(call.name());
        call.resolveNull();
        return true;
    }, r.answers.responder());
    return r;
}

} // namespace

TEST(CommandRouting, LongNamesAndLargeArgumentsAreRefusedUnreadAndNotEchoed) {
    const QString name64(64, QLatin1Char('n'));
    // The text around the padding takes 10 bytes, so 65526 letters make exactly 65536 bytes, the
    // largest size still accepted.
    const QString args64k = QStringLiteral(R"({"pad":"%1"})").arg(QString(64 * 1024 - 10, QLatin1Char('a')));
    ASSERT_EQ(args64k.toUtf8().size(), 64 * 1024);
    // Two bytes of UTF-8 for each of these characters: short in characters, long in bytes.
    const QString wideArgs = QStringLiteral(R"({"pad":"%1"})").arg(QString(40 * 1024, QChar(0x00e9)));
    struct Case {
        const char* what;
        QString name;
        QString args;
        std::string rejection;
    };
    // An empty rejection means that the handler ran and answered null. The wide arguments have
    // 40970 characters but 2 * 40960 + 10 = 81930 bytes, so a limit counted in characters would
    // let them pass.
    const Case cases[] = {
        {"64 characters", name64, "{}", "command " + name64.toStdString() + " not found"},
        {"65 characters", name64 + 'n', "{}", "command name longer than 64 characters"},
        {"4 MB", QString(4 << 20, QLatin1Char('n')), "{}", "command name longer than 64 characters"},
        {"64 KiB of arguments", "big", args64k, ""},
        {"one byte more", "big", QString(args64k).insert(1, QLatin1Char(' ')),
         "arguments of command big larger than 64 KiB"},
        {"64 KiB in bytes, fewer in characters", "big", wideArgs, "arguments of command big larger than 64 KiB"},
        {"4 MB of arguments", "big", QString(4 << 20, QLatin1Char(' ')), "arguments of command big larger than 64 KiB"},
    };
    for (const Case& c : cases) {
        const Routed r = route(c.name, c.args);
        ASSERT_EQ(r.answers.list.size(), 1u) << c.what;
        const auto& [ok, text] = r.answers.list[0];
        EXPECT_EQ(ok, c.rejection.empty()) << c.what;
        EXPECT_EQ(text, c.rejection.empty() ? "null" : c.rejection) << c.what;
        // The longest text expected here is the one that repeats the 64-character name: 8 + 64 +
        // 10 = 82 characters.
        EXPECT_LT(text.size(), 200u) << c.what << ": nothing of the call is sent back";
        EXPECT_EQ(!r.handled.empty(), c.rejection.empty()) << c.what;
    }
}

TEST(CommandRouting, AWindowReachesOnlyTheCommandsTheTableLetsItCall) {
    struct Case {
        const char* name;
        const char* rejection;  // empty: handed to the handler
    };
    // The calling window's commands, other windows' commands, and names of none.
    const Case cases[] = {
        {"is_onboarded", ""},
        {"big", ""},
        {"autostart_set", "command autostart_set is not allowed in the main window"},
        {"open_external_url", "command open_external_url is not allowed in the main window"},
        {"no_such_command", "command no_such_command not found"},
        {"is_onboarded ", "command is_onboarded  not found"},
        {"is_onboarded big", "command is_onboarded big not found"},
        {"", "command  not found"},
    };
    for (const Case& c : cases) {
        const Routed r = route(QString::fromUtf8(c.name), "{}");
        ASSERT_EQ(r.answers.list.size(), 1u) << c.name;
        if (*c.rejection) {
            EXPECT_EQ(r.answers.list[0], std::make_pair(false, std::string(c.rejection))) << c.name;
            EXPECT_TRUE(r.handled.empty()) << c.name;
        } else {
            EXPECT_EQ(r.answers.list[0], std::make_pair(true, std::string("null"))) << c.name;
            EXPECT_EQ(r.handled, std::vector<std::string>{c.name});
        }
    }
}
