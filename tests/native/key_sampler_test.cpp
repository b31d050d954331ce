#include "fake_shell.h"
#include "key_sampler.h"
#include "key_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

namespace glintdeck {
namespace {

KeyStates down(std::initializer_list<std::string_view> names) {
    KeyStates states;
    const auto& table = keyTable();
    for (std::string_view name : names) {
        bool found = false;
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].name == name) {
                states.set(i);
                found = true;
            }
        EXPECT_TRUE(found) << name;
    }
    return states;
}

// Plays key states back one poll at a time, then reports its source gone; tells the test when the
// sampler has dropped it, which is the last thing the sampler thread does.
class ScriptedKeyboard : public InputPoller {
public:
    ScriptedKeyboard(std::vector<KeyStates> script, bool trust, std::shared_ptr<std::promise<void>> dropped)
        : script_(std::move(script)), trust_(trust), dropped_(std::move(dropped)) {}
    ~ScriptedKeyboard() override { dropped_->set_value(); }
    bool trusted() override { return trust_; }
    bool cursor(CursorLocation&) override { return false; }
    bool buttons(bool&, bool&, bool&) override { return false; }
    bool keys(KeyStates& out) override {
        if (next_ >= script_.size()) return false;
        out = script_[next_++];
        return true;
    }

private:
    std::vector<KeyStates> script_;
    size_t next_ = 0;
    bool trust_;
    std::shared_ptr<std::promise<void>> dropped_;
};

struct KeyRun {
    test::FakeShell shell;
    std::string log;
    bool ended = false;

    std::vector<std::string> run(std::vector<KeyStates> script, bool trust = true) {
        auto dropped = std::make_shared<std::promise<void>>();
        std::future<void> done = dropped->get_future();
        testing::internal::CaptureStderr();
        startKeySampler(shell, [script, trust, dropped] {
            return std::make_unique<ScriptedKeyboard>(script, trust, dropped);
        });
        log = testing::internal::GetCapturedStderr();
        ended = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        return shell.emitted("keys-pressed");
    }
};

using Payloads = std::vector<std::string>;

TEST(KeySampler, ReportsEachKeyOnceAtTheFirstPollThatSeesItDown) {
    struct Case {
        const char* what;
        std::vector<KeyStates> polls;
        Payloads expected;
    };
    const Case cases[] = {
        {"nothing pressed", {{}, {}, {}}, {}},
        {"key held at start comes at the first poll", {down({"A"}), down({"A"})}, {"{\"keys\":[\"A\"]}"}},
        {"held for many polls gives one label",
         {{}, down({"Space"}), down({"Space"}), down({"Space"}), down({"Space"}), {}},
         {"{\"keys\":[\"Space\"]}"}},
        {"released and pressed again gives it again",
         {down({"Key1"}), {}, down({"Key1"})},
         {"{\"keys\":[\"Key1\"]}", "{\"keys\":[\"Key1\"]}"}},
        {"left then right shift gives two Shift events",
         {down({"LShift"}), down({"LShift", "RShift"}), down({"LShift", "RShift"})},
         {"{\"keys\":[\"Shift\"]}", "{\"keys\":[\"Shift\"]}"}},
        {"both shifts in one poll give Shift twice", {down({"LShift", "RShift"})},
         {"{\"keys\":[\"Shift\",\"Shift\"]}"}},
        {"command then C", {down({"Command"}), down({"Command", "C"})},
         {"{\"keys\":[\"\u2318\"]}", "{\"keys\":[\"C\"]}"}},
        {"releases are never reported", {down({"Tab", "Escape"}), down({"Tab"}), {}},
         {"{\"keys\":[\"Esc\",\"Tab\"]}"}},
        {"option keys and a hotkey keep their names", {down({"LOption"}), down({"ROption", "F2"})},
         {"{\"keys\":[\"LOption\"]}", "{\"keys\":[\"F2\",\"ROption\"]}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyRun r;
        EXPECT_EQ(r.run(c.polls), c.expected);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.log, "[oxlen-glintdeck] keyboard thread up\n");
    }
}

TEST(KeySampler, FailedEmissionStillReplacesThePreviousSet) {
    KeyRun r;
    r.shell.failing.insert("emit");
    // Were the previous set kept on failure, the held A would be sent again at the second poll.
    EXPECT_EQ(r.run({down({"A"}), down({"A"}), down({"A", "B"})}),
              (Payloads{"{\"keys\":[\"A\"]}", "{\"keys\":[\"B\"]}"}));
    EXPECT_TRUE(r.ended);
}

TEST(KeySampler, EndsQuietlyWithoutTrust) {
    KeyRun r;
    EXPECT_EQ(r.run({down({"A"})}, /*trust=*/false), Payloads{});
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.log, "");
}

} // namespace
} // namespace glintdeck
