#include "data/all_displays.h"
#include "app_config.h"
#include "data/app_data.h"
#include "controls/commands.h"
#include "fake_shell.h"
#include "qt/external_address.h"
#include "shell/command_routing.h"
#include "temp_home.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace glintdeck::test {
namespace {

// Records every request; `state` is what isEnabled reports, and enable/disable move it unless
// `stuck`. A non-empty failure text makes that operation fail with it.
class FakeLoginItem : public LoginItem {
public:
    Status enable() override {
        ops.push_back("enable");
        // A failing request is recorded but leaves state as it was, so a test can tell an attempt
        // from a change.
        if (!enableError.empty()) return Status::failure(enableError);
        // With stuck set the request succeeds and nothing changes, which makes the answer of a
        // later isEnabled differ from what was asked for.
        if (!stuck) state = true;
        return Status::success();
    }
    Status disable() override {
        ops.push_back("disable");
        if (!disableError.empty()) return Status::failure(disableError);
        if (!stuck) state = false;
        return Status::success();
    }
    Result<bool> isEnabled() override {
        // Queries go into the same list as the changes, so ops also shows whether a read-back took
        // place and that it came after the change.
        ops.push_back("isEnabled");
        if (!queryError.empty()) return Result<bool>::failure(queryError);
        return Result<bool>::value(state);
    }

    bool state = false;
    bool stuck = false;
    std::string enableError, disableError, queryError;
    std::vector<std::string> ops;
};

class FakeOpener : public SystemOpener {
public:
    Status open(const std::string& address) override {
        // Recorded before the error is returned, so a failed open still shows that the address got
        // past the check. This method does not check the address itself: an empty list after a
        // refusal means that the command stopped first.
        opened.push_back(address);
        if (!error.empty()) return Status::failure(error);
        return Status::success();
    }
    // The platforms' own rule, with the schemes this fake system has a place for.
    Status check(const std::string& address) const override { return checkExternalAddress(address, schemes); }
    std::string error;
    std::vector<std::string> opened;
    // Empty by default, which leaves only http and https addresses admitted.
    std::set<std::string> schemes;
};

// A call that the handler leaves alone is still rejected by its destructor, so answers and ok
// cannot tell such a call from a handled one. That is what handled and answeredInCall are for,
// both taken while the call exists.
struct Outcome {
    bool handled = false;
    int answers = 0;         // answers given, counted after the call object is gone
    bool answeredInCall = false;
    bool ok = false;
    std::string payload;
};

QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

class CommandsTest : public ::testing::Test {
protected:
    // The order of these members matters: the context is built from the fakes and the folder, and
    // the handler from the context, so each must exist before the next one is initialised.
    FakeLoginItem loginItem;
    FakeOpener opener;
    TempDir folder;  // the data folder, unless a test names another
    AppContext context{folder.path(), loginItem, opener, {}, {}};
    CommandHandler handler = makeCommandHandler(context);

    // The handler is called directly, with no window list in between, so the label settings
    // restricts nothing and commands of the onboarding window can be run here too.
    Outcome call(const std::string& name, const QJsonValue& args = QJsonObject()) {
        Outcome out;
        {
            // The inner scope ends the call before out is returned, so an answer sent by the
            // destructor is counted as well and a double answer would give 2.
            CommandCall c(name, commandArgs(args), "settings", [&out](bool ok, const std::string& payload) {
                ++out.answers;
                out.ok = ok;
                out.payload = payload;
            });
            out.handled = handler(c);
            out.answeredInCall = c.answered();
        }
        return out;
    }
};

// The payload of a resolved call is JSON text, so a string result would appear here with its
// quotes.
void expectResolved(const Outcome& o, const std::string& json, const std::string& what) {
    EXPECT_TRUE(o.handled) << what;
    EXPECT_TRUE(o.answeredInCall) << what << ": answered before the handler returns";
    EXPECT_EQ(o.answers, 1) << what;
    EXPECT_TRUE(o.ok) << what << ": " << o.payload;
    EXPECT_EQ(o.payload, json) << what;
}

// The payload of a rejected call is the bare error text, without JSON quoting.
void expectRejected(const Outcome& o, const std::string& text, const std::string& what) {
    EXPECT_TRUE(o.handled) << what;
    EXPECT_TRUE(o.answeredInCall) << what;
    EXPECT_EQ(o.answers, 1) << what;
    EXPECT_FALSE(o.ok) << what;
    EXPECT_EQ(o.payload, text) << what;
}

// The arguments hold both a url and an enabled flag, so a name matched too loosely would have what
// it needs to act and would leave a trace in the opener, the login item or the folder.
TEST_F(CommandsTest, NamesAreMatchedExactlyAndOthersAreLeftToTheShell) {
    const char* unknown[] = {"Open_External_URL", "IS_ONBOARDED", "Complete_onboarding", "autostart_Set",
                             "AUTOSTART_IS_ENABLED", "is_onboarded ", " is_onboarded", "complete-onboarding",
                             "open_external", "", "quit", "autostart_set\n"};
    for (const char* name : unknown) {
        const Outcome o = call(name, json(R"({"url":"x","enabled":true})"));
        EXPECT_FALSE(o.handled) << '"' << name << '"';
        EXPECT_FALSE(o.answeredInCall) << '"' << name << "\": the shell answers with its own not-found text";
    }
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(loginItem.ops.empty());
    EXPECT_TRUE(listDir(folder.path()).empty()) << "nothing written";
}

// The settings page learns from overlay_withheld whether the platform keeps the overlay off, and
// why, in the platform's own words (quotes and all, as JSON text the page can read).
TEST_F(CommandsTest, OverlayWithheldAnswersNullOrThePlatformsReasonAndRemedy) {
    expectResolved(call("overlay_withheld"), "null", "a desktop that permits the overlay");
    expectResolved(call("overlay_withheld", QJsonValue(42)), "null", "arguments are ignored");

    // A second context shares the fakes but carries a reason and a remedy; it needs a handler of
    // its own, since the fixture's was built from the context without them.
    AppContext withheldHere(folder.path(), loginItem, opener, {}, {},
                            OverlayWithheld{"it would take \"every\" click", "log in to X11"});
    CommandHandler withheld = makeCommandHandler(withheldHere);
    Outcome o;
    CommandCall c("overlay_withheld", commandArgs(QJsonObject()), "settings", [&o](bool ok, const std::string& payload) {
        ++o.answers;
        o.ok = ok;
        o.payload = payload;
    });
    o.handled = withheld(c);
    EXPECT_TRUE(o.handled);
    // The call is still alive at this point, so the one answer counted is the handler's own and
    // not the destructor's.
    EXPECT_EQ(o.answers, 1);
    EXPECT_TRUE(o.ok) << o.payload;
    // Parsed and compared as a whole object: the order of the members does not matter, but an
    // extra one would fail. Without an action text there must be no action member.
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(o.payload)).object();
    EXPECT_EQ(answer, (QJsonObject{{"reason", "it would take \"every\" click"}, {"remedy", "log in to X11"}})) << o.payload;
    EXPECT_TRUE(loginItem.ops.empty());
}

// Where the desktop can be asked to lift what keeps the overlay off, overlay_withheld names the
// button and overlay_withheld_act asks, once per call, answering with the desktop's own words.
TEST_F(CommandsTest, OverlayWithheldActAsksTheDesktopOnlyWhereItOffersAnAction) {
    expectRejected(call("overlay_withheld_act"), "the desktop offers nothing to do here", "a desktop that permits the overlay");

    struct Case {
        Result<std::string> outcome;
        bool ok;
        std::string payload;
    };
    // The same kind of text arrives in two forms: a success as a JSON string with its quotes, a
    // failure as the plain rejection text.
    const Case cases[] = {
        {Result<std::string>::value("enabled; restart the program"), true, "\"enabled; restart the program\""},
        {Result<std::string>::failure("the Shell refused"), false, "the Shell refused"},
    };
    for (const Case& c : cases) {
        int asked = 0;
        // The four values are the reason, the remedy, the text of the button and the function that
        // asks the desktop. The function refers to asked and c, which live as long as this round
        // of the loop.
        OverlayWithheld withheld{"no extension", "enable it", "Enable it", [&asked, &c] {
                                     ++asked;
                                     return c.outcome;
                                 }};
        AppContext here(folder.path(), loginItem, opener, {}, {}, withheld);
        // Hides the fixture's handler on purpose of scope: run below must reach the context that
        // offers the action.
        CommandHandler handler = makeCommandHandler(here);
        auto run = [&handler](const char* name) {
            Outcome o;
            CommandCall call(name, commandArgs(QJsonObject()), "settings", [&o](bool ok, const std::string& payload) {
                ++o.answers;
                o.ok = ok;
                o.payload = payload;
            });
            o.handled = handler(call);
            return o;
        };
        const Outcome shown = run("overlay_withheld");
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(shown.payload)).object(),
                  (QJsonObject{{"reason", "no extension"}, {"remedy", "enable it"}, {"action", "Enable it"}}));
        // Must be checked before overlay_withheld_act runs, which raises the count to 1.
        EXPECT_EQ(asked, 0) << "showing the notice asks nothing";
        const Outcome acted = run("overlay_withheld_act");
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(acted.answers, 1);
        EXPECT_EQ(acted.ok, c.ok);
        EXPECT_EQ(acted.payload, c.payload);
    }
}

// The Keystrokes and Mouse Clicks tabs learn from keystrokes_unseen and clicks_unseen whether the
// desktop keeps the keys or the buttons from the program, as the platform said it at start; each
// command answers its own reason, never the other's.
TEST_F(CommandsTest, UnseenInputAnswersNullOrThePlatformsReasonAndRemedy) {
    // Each command is paired with a pointer to the context member it reports, so the loop can set
    // one member and then ask both commands.
    const struct {
        const char* command;
        std::optional<OverlayWithheld> AppContext::*field;
    } cases[] = {
        {"keystrokes_unseen", &AppContext::keystrokesUnseen},
        {"clicks_unseen", &AppContext::clicksUnseen},
    };
    for (const auto& c : cases) {
        expectResolved(call(c.command), "null", "a desktop whose input can be read");

        AppContext unseenHere(folder.path(), loginItem, opener, {}, {}, std::nullopt);
        // Set before the handler is built, and only this one member; the other stays empty.
        unseenHere.*c.field = OverlayWithheld{"the desktop keeps \"its\" input", "let it through"};
        CommandHandler unseen = makeCommandHandler(unseenHere);
        // Both commands are asked for each member set, four calls in all. With keystrokesUnseen
        // set, keystrokes_unseen must answer the object and clicks_unseen must answer null.
        for (const auto& other : cases) {
            Outcome o;
            CommandCall cc(other.command, commandArgs(QJsonObject()), "settings",
                           [&o](bool ok, const std::string& payload) {
                               ++o.answers;
                               o.ok = ok;
                               o.payload = payload;
                           });
            EXPECT_TRUE(unseen(cc));
            EXPECT_EQ(o.answers, 1);
            EXPECT_TRUE(o.ok) << o.payload;
            if (other.field == c.field) {
                const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(o.payload)).object();
                EXPECT_EQ(answer,
                          (QJsonObject{{"reason", "the desktop keeps \"its\" input"}, {"remedy", "let it through"}}))
                    << c.command << ": " << o.payload;
            } else {
                EXPECT_EQ(o.payload, "null") << other.command << " while only " << c.command << " is unseen";
            }
        }
    }
}

TEST_F(CommandsTest, OpenExternalUrlHandsOverWebAddressesUnchangedAndNothingElse) {
    struct Case {
        std::string url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.com/", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/Path", true},
        {"https://example.com/a b?q=$HOME;rm -rf /&x=`id`|'\"", true},
        {"https://ví-dụ.vn/đường", true},
        // Files, scripts and the addresses of settings pages this system does not have.
        {"file:///etc/passwd", false},
        {"FILE:/etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com/", false},
        // Texts the opener would take for its options, and texts that are no address.
        {"--version", false},
        {"-h", false},
        {"--manual https://example.com/", false},
        {" https://example.com/", false},
        {"https://example.com/\n--help", false},
        {"", false},
        {"not a url at all", false},
        {"https:", false},
        {"https:///path", false},
        {"//example.com/", false},
    };
    for (const Case& c : cases) {
        // Emptied for each address, since the checks below look at the whole list.
        opener.opened.clear();
        QJsonObject args;
        // Inserted as a value and not pasted into JSON text, because some addresses hold quotes or
        // a line break that would need escaping.
        args.insert("url", QString::fromStdString(c.url));
        const Outcome o = call("open_external_url", args);
        if (c.opened) {
            expectResolved(o, "null", c.url);
            EXPECT_EQ(opener.opened, std::vector<std::string>{c.url}) << "the text goes to the opener as it is";
        } else {
            expectRejected(o, "only web addresses (http, https) are opened", c.url);
            EXPECT_TRUE(opener.opened.empty()) << c.url;
        }
    }
}

TEST_F(CommandsTest, OpenExternalUrlHandsOverTheSchemesTheSystemHasAPlaceFor) {
    const std::string settings = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    // Admits this scheme in addition to web addresses. The rest of the test shows that it opens no
    // other door: file stays refused, and so does the same scheme behind a dash, which an opener
    // could read as an option.
    opener.schemes = {"x-apple.systempreferences"};
    expectResolved(call("open_external_url", QJsonObject{{"url", QString::fromStdString(settings)}}), "null", settings);
    EXPECT_EQ(opener.opened, std::vector<std::string>{settings});
    opener.opened.clear();
    for (const char* url : {"file:///etc/passwd", "-x-apple.systempreferences:x"}) {
        expectRejected(call("open_external_url", QJsonObject{{"url", url}}), "only web addresses (http, https) are opened", url);
        EXPECT_TRUE(opener.opened.empty()) << url;
    }
}

TEST_F(CommandsTest, OpenExternalUrlRejectsWithTheOpenersError) {
    opener.error = std::strerror(ENOENT);
    expectRejected(call("open_external_url", json(R"({"url":"https://example.com"})")), std::strerror(ENOENT), "no opener");
    // The address passed the check and was handed over once; the failure is reported and not tried
    // again.
    EXPECT_EQ(opener.opened.size(), 1u);
    opener.error.clear();
    expectResolved(call("open_external_url", json(R"({"url":"https://example.com"})")), "null", "a rejection changes nothing for the next call");
}

TEST_F(CommandsTest, ArgumentsOfTheWrongShapeAreRejectedByTheShellBeforeTheBody) {
    struct Case {
        const char* name;
        const char* args;
        const char* key;
        const char* problem;
    };
    // A null counts as present, so it is a value of the wrong type and not a missing key. Keys are
    // matched with their case, which makes URL and Enabled missing, and the numbers 0 and 1 are
    // not taken as booleans.
    const Case cases[] = {
        {"open_external_url", R"({})", "url", "missing required key"},
        {"open_external_url", R"({"URL":"x"})", "url", "missing required key"},
        {"open_external_url", R"({"url":5})", "url", "expected a string"},
        {"open_external_url", R"({"url":null})", "url", "expected a string"},
        {"open_external_url", R"({"url":true})", "url", "expected a string"},
        {"open_external_url", R"({"url":["x"]})", "url", "expected a string"},
        {"open_external_url", R"({"url":{"href":"x"}})", "url", "expected a string"},
        {"autostart_set", R"({})", "enabled", "missing required key"},
        {"autostart_set", R"({"Enabled":true})", "enabled", "missing required key"},
        {"autostart_set", R"({"enabled":"true"})", "enabled", "expected a boolean"},
        {"autostart_set", R"({"enabled":1})", "enabled", "expected a boolean"},
        {"autostart_set", R"({"enabled":0})", "enabled", "expected a boolean"},
        {"autostart_set", R"({"enabled":null})", "enabled", "expected a boolean"},
        {"autostart_set", R"({"enabled":[true]})", "enabled", "expected a boolean"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.name) + " " + c.args;
        const Outcome o = call(c.name, json(c.args));
        expectRejected(o, argumentErrorText(c.name, c.key, c.problem), what);
        // The comparison above uses the text that argumentErrorText builds, whatever that is;
        // these two lines make sure that the text really names the argument and the command.
        EXPECT_NE(o.payload.find(c.key), std::string::npos) << what << ": names the argument";
        EXPECT_NE(o.payload.find(c.name), std::string::npos) << what << ": names the command";
    }
    EXPECT_TRUE(opener.opened.empty()) << "the body never ran";
    EXPECT_TRUE(loginItem.ops.empty()) << "the login item was not touched";
}

TEST_F(CommandsTest, ArgumentsThatAreNoObjectMatterOnlyToCommandsThatTakeArguments) {
    TempDir dir;
    // The handler already exists; it uses the new folder from the next call on. The folder is
    // empty, so is_onboarded answers false throughout the loop.
    context.appDir = dir.path();
    // As the page bridge sends them: whatever the page passed, in JSON, or text that is no JSON.
    const char* texts[] = {"null", "5", "[1]", R"("x")", "true", "", "not json"};
    for (const char* text : texts) {
        const QJsonValue args = parseCommandArgs(QString::fromUtf8(text));
        const std::string what = std::string("args ") + text;
        expectResolved(call("is_onboarded", args), "false", what);
        expectResolved(call("autostart_is_enabled", args), "false", what);
        // No single argument is at fault here, so the rejection names args as the key and asks for
        // an object.
        for (const char* name : {"open_external_url", "autostart_set"})
            expectRejected(call(name, args), argumentErrorText(name, "args", "expected an object"), what + " " + name);
        const Outcome unknown = call("quit", args);
        EXPECT_FALSE(unknown.handled) << what << ": the shell's not-found rejection, whatever the arguments";
        EXPECT_FALSE(unknown.answeredInCall) << what;
    }
    // Kept out of the loop because it writes the flag, after which is_onboarded would answer true.
    expectResolved(call("complete_onboarding", parseCommandArgs("null")), "null", "complete_onboarding null");
    EXPECT_TRUE(opener.opened.empty());
    // One isEnabled for each of the seven texts, all from autostart_is_enabled. A request from
    // autostart_set would add an enable or disable.
    EXPECT_EQ(loginItem.ops, std::vector<std::string>(std::size(texts), "isEnabled"));
}

TEST_F(CommandsTest, ExtraMembersAreIgnoredByEveryCommand) {
    TempDir dir;
    context.appDir = dir.path();
    // The names enabled2 and url2 come close to real arguments but must not be taken for them.
    const char* extra = R"("extra":1,"nested":{"a":[1,2]},"enabled2":"x","url2":null)";
    // The members passed in end with a comma so that the extra ones can follow; an empty text adds
    // nothing.
    auto with = [&](const std::string& members) { return json(("{" + members + extra + "}").c_str()); };

    expectResolved(call("open_external_url", with(R"("url":"https://u.example/",)")), "null", "open_external_url");
    // The order of these calls matters: is_onboarded has to come before complete_onboarding and
    // autostart_is_enabled before autostart_set, or the two queries would answer true.
    expectResolved(call("is_onboarded", with("")), "false", "is_onboarded");
    expectResolved(call("complete_onboarding", with("")), "null", "complete_onboarding");
    expectResolved(call("autostart_is_enabled", with("")), "false", "autostart_is_enabled");
    expectResolved(call("autostart_set", with(R"("enabled":true,)")), "true", "autostart_set");
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://u.example/"});
}

TEST_F(CommandsTest, LoginItemCommandsAnswerTheStateReadBack) {
    struct Case {
        const char* what;
        const char* command;
        const char* args;
        bool stateBefore;
        bool stuck;
        std::string enableError, disableError, queryError;
        bool ok;
        std::string payload;
        std::vector<std::string> ops;
        bool stateAfter;
    };
    // A change is followed by a query, and the answer is what the query says: with stuck set,
    // enabling answers false. A failed change stops before the query. If only the query fails the
    // call is rejected although the state has moved, so a rejection does not mean that nothing
    // changed.
    const Case cases[] = {
        {"query off", "autostart_is_enabled", "{}", false, false, "", "", "", true, "false", {"isEnabled"}, false},
        {"query on", "autostart_is_enabled", "{}", true, false, "", "", "", true, "true", {"isEnabled"}, true},
        {"query fails", "autostart_is_enabled", "{}", true, false, "", "", "cannot read", false, "cannot read", {"isEnabled"}, true},
        {"switch on", "autostart_set", R"({"enabled":true})", false, false, "", "", "", true, "true", {"enable", "isEnabled"}, true},
        {"on when already on", "autostart_set", R"({"enabled":true})", true, false, "", "", "", true, "true", {"enable", "isEnabled"}, true},
        {"switch off", "autostart_set", R"({"enabled":false})", true, false, "", "", "", true, "false", {"disable", "isEnabled"}, false},
        {"off when already off", "autostart_set", R"({"enabled":false})", false, false, "", "", "", true, "false", {"disable", "isEnabled"}, false},
        {"the read-back wins over the request", "autostart_set", R"({"enabled":true})", false, true, "", "", "", true, "false", {"enable", "isEnabled"}, false},
        {"enable fails: no read-back", "autostart_set", R"({"enabled":true})", false, false, "write failed", "", "", false, "write failed", {"enable"}, false},
        {"disable fails: no read-back", "autostart_set", R"({"enabled":false})", true, false, "", "remove failed", "", false, "remove failed", {"disable"}, true},
        {"read-back fails", "autostart_set", R"({"enabled":true})", false, false, "", "", "cannot read", false, "cannot read", {"enable", "isEnabled"}, true},
    };
    for (const Case& c : cases) {
        // Assigned in place, so the context keeps referring to the same object while its state,
        // errors and record start afresh.
        loginItem = FakeLoginItem{};
        loginItem.state = c.stateBefore;
        loginItem.stuck = c.stuck;
        loginItem.enableError = c.enableError;
        loginItem.disableError = c.disableError;
        loginItem.queryError = c.queryError;
        const Outcome o = call(c.command, json(c.args));
        if (c.ok) expectResolved(o, c.payload, c.what);
        else expectRejected(o, c.payload, c.what);
        EXPECT_EQ(loginItem.ops, c.ops) << c.what;
        EXPECT_EQ(loginItem.state, c.stateAfter) << c.what;
    }
}

TEST_F(CommandsTest, FirstRunCommandsUseTheRegisteredFolder) {
    TempDir root;
    // Neither this folder nor its parent data exists yet, so completing the first run has to
    // create both levels.
    const std::string dir = root / "data/com.oxlen.glintdeck";
    context.appDir = dir;

    expectResolved(call("is_onboarded"), "false", "fresh");
    EXPECT_FALSE(std::filesystem::exists(dir)) << "asking creates nothing";
    expectResolved(call("complete_onboarding"), "null", "first completion");
    // Completing twice is no error and leaves the same single file with the same content.
    expectResolved(call("complete_onboarding"), "null", "second completion");
    EXPECT_EQ(readFile(dir + "/onboarded"), "1");
    // The flag must be the only entry, so a temporary file left behind by the write would fail
    // here.
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"onboarded"});
    expectResolved(call("is_onboarded"), "true", "after completion");
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(loginItem.ops.empty());
}

TEST_F(CommandsTest, FirstRunFailuresRejectWithTheirPrefixAndIsOnboardedNeverRejects) {
    TempDir root;
    ASSERT_TRUE(writeFile(root / "file", "x"));
    ASSERT_EQ(::mkdir((root / "app").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((root / "app/onboarded").c_str(), 0777), 0);

    // The parent is a regular file, so the folder cannot be created and the first of the two steps
    // fails with ENOTDIR.
    context.appDir = root / "file/app";
    expectRejected(call("complete_onboarding"), std::string("create app data dir: ") + std::strerror(ENOTDIR), "folder under a file");
    expectResolved(call("is_onboarded"), "false", "unreadable folder");

    // This folder exists, so the first step passes and the write fails with EISDIR, because a
    // folder has the name of the flag file.
    context.appDir = root / "app";
    expectRejected(call("complete_onboarding"), std::string("write onboarded flag: ") + std::strerror(EISDIR), "folder named onboarded");
    // The flag counts by its existence and not by its content, so even a folder of that name
    // answers true.
    expectResolved(call("is_onboarded"), "true", "a folder named onboarded counts");
}

TEST_F(CommandsTest, TheFolderIsTheOneStartUpResolves) {
    TempDir data;
    ScopedEnv env;
    // Set before resolveAppDataDir is called below, so the folder it returns lies in this
    // temporary one.
    env.set("XDG_DATA_HOME", data.path());
    env.set("HOME", nullptr);

    // As main resolves it before any window exists.
    context.appDir = resolveAppDataDir();
    expectResolved(call("complete_onboarding"), "null", "resolved folder");
    EXPECT_EQ(readFile(data / "com.oxlen.glintdeck/onboarded"), "1");
    expectResolved(call("is_onboarded"), "true", "resolved folder");
}

TEST_F(CommandsTest, EachWindowOfTheTableCallsOnlyItsOwnCommands) {
    // Whatever gets into a page can do what the page can: the overlay hears every key and may
    // neither write a file nor open anything.
    const std::map<std::string, std::set<std::string>> allowed = {
        {config::kOverlayLabel, {"is_onboarded", "settings_kept_get"}},
        {config::kSettingsLabel,
         {"is_onboarded", "autostart_is_enabled", "autostart_set", "all_displays_is_enabled", "all_displays_set",
          "settings_kept_get", "settings_remember_set", "settings_keep"}},
        {config::kOnboardingLabel, {"is_onboarded", "open_external_url", "complete_onboarding"}},
    };
    const std::pair<const char*, const char*> commands[] = {
        {"open_external_url", R"({"url":"https://example.com/"})"},
        {"is_onboarded", "{}"},
        {"complete_onboarding", "{}"},
        {"autostart_is_enabled", "{}"},
        {"autostart_set", R"({"enabled":true})"},
        {"all_displays_is_enabled", "{}"},
        {"all_displays_set", R"({"enabled":true})"},
        {"settings_kept_get", "{}"},
        {"settings_remember_set", R"({"enabled":true})"},
    };
    int switched = 0;
    context.allDisplays.follow([&switched](bool) { ++switched; });
    const CommandHandler full = makeCommandHandler(context);
    for (const config::WindowConfig& cfg : config::kWindows) {
        // An overlay made for another monitor is made from the overlay's entry.
        std::vector<std::string> labels{cfg.label};
        if (cfg.label == std::string(config::kOverlayLabel)) labels.push_back(std::string(config::kExtraOverlayPrefix) + "HDMI-1");
        for (const std::string& label : labels) {
            for (const auto& [name, args] : commands) {
                TempDir dir;
                context.appDir = dir.path();
                opener.opened.clear();
                loginItem = FakeLoginItem{};
                switched = 0;
                std::vector<std::pair<bool, std::string>> answers;
                routeCommand(QString::fromUtf8(name), QString::fromUtf8(args), label, cfg.caller, pageCommandCallers, full,
                             [&answers](bool ok, const std::string& text) { answers.emplace_back(ok, text); });
                const std::string what = label + " calls " + name;
                ASSERT_EQ(answers.size(), 1u) << what;
                if (allowed.at(cfg.label).count(name)) {
                    EXPECT_TRUE(answers[0].first) << what << ": " << answers[0].second;
                    continue;
                }
                EXPECT_EQ(answers[0], std::make_pair(false, "command " + std::string(name) + " is not allowed in the " + label + " window")) << what;
                EXPECT_TRUE(opener.opened.empty()) << what;
                EXPECT_TRUE(loginItem.ops.empty()) << what;
                EXPECT_TRUE(listDir(dir.path()).empty()) << what << ": nothing written";
                EXPECT_EQ(switched, 0) << what;
            }
        }
    }
}

} // namespace
} // namespace glintdeck::test
