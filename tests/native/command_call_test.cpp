#include "shell/command_call.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace glintdeck;

namespace {

struct Answers {
    std::vector<std::pair<bool, std::string>> list;
    CommandCall::Responder responder() {
        return [this](bool ok, const std::string& text) { list.emplace_back(ok, text); };
    }
};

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
        Answers answers;
        CommandCall call("autostart_set", json(c.args), "settings", answers.responder());
        const auto v = call.boolArg("enabled");
        EXPECT_EQ(v.has_value(), c.decodes) << c.args;
        if (c.decodes) {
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
