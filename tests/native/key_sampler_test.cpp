#include "fake_shell.h"
#include "input/key_sampler.h"
#include "platform/key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

namespace glintdeck {
namespace {

// Builds a key set from table names; the bit number is the key's index in keyTable(). A name that
// is not in the table fails the test, since otherwise a misspelt key would give an empty set and a
// case that expects no events could pass for the wrong reason.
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
// sampler has dropped it, which is the last thing the sampler thread does. `prompts` says, poll by
// poll, whether a password prompt has the keyboard (none when it is shorter).
class ScriptedKeyboard : public KeyboardSource {
public:
    ScriptedKeyboard(std::vector<KeyStates> script, std::shared_ptr<std::promise<void>> dropped,
                     std::vector<bool> prompts = {})
        : script_(std::move(script)), prompts_(std::move(prompts)), dropped_(std::move(dropped)) {}
    // Wakes run(). A promise can be fulfilled once, so a promise must serve a single keyboard: a
    // second set_value would throw out of a destructor and end the process.
    ~ScriptedKeyboard() override { dropped_->set_value(); }
    std::optional<KeyboardReading> read() override {
        if (next_ >= script_.size()) return std::nullopt;
        // Read before next_ moves on, so prompts_[i] belongs to script_[i].
        const bool prompt = next_ < prompts_.size() && prompts_[next_];
        return KeyboardReading{script_[next_++], prompt};
    }

private:
    std::vector<KeyStates> script_;
    std::vector<bool> prompts_;
    size_t next_ = 0;
    // Shared with run() and the factory lambda, so it is still there if the sampler drops the
    // keyboard after run() has stopped waiting.
    std::shared_ptr<std::promise<void>> dropped_;
};

struct KeyRun {
    test::FakeShell shell;
    // Built from shell, so it must be declared after it.
    KeyRoute route{shell};
    std::string log;
    bool ended = false;

    std::vector<std::string> run(std::vector<KeyStates> script, bool trust = true, std::vector<bool> prompts = {}) {
        auto dropped = std::make_shared<std::promise<void>>();
        std::future<void> done = dropped->get_future();
        testing::internal::CaptureStderr();
        startKeySampler(route, [script, trust, dropped, prompts]() -> std::unique_ptr<KeyboardSource> {
                                   // Without trust there is no source, and so nothing for the sampler to drop.
                                   if (!trust) {
                                       dropped->set_value();
                                       return nullptr;
                                   }
                                   return std::make_unique<ScriptedKeyboard>(script, dropped, prompts);
                               });
        log = testing::internal::GetCapturedStderr();
        ended = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        return shell.emitted("keys-pressed");
    }

    // Both key events in the order they were emitted, as "down A,B" and "pressed A".
    std::vector<std::string> keyEvents() const {
        std::vector<std::string> out;
        for (const std::string& record : shell.records()) {
            for (const char* event : {"keys-down", "keys-pressed"}) {
                const std::string prefix = std::string("emit ") + event + " {\"keys\":[";
                if (record.rfind(prefix, 0) != 0) continue;
                const std::string quiet = "],\"chips\":false}";
                const bool hidden = record.size() >= quiet.size() && record.compare(record.size() - quiet.size(), quiet.size(), quiet) == 0;
                std::string labels = record.substr(prefix.size(), record.size() - prefix.size() - (hidden ? quiet.size() : 2));
                labels.erase(std::remove(labels.begin(), labels.end(), '"'), labels.end());
                out.push_back(std::string(event + 5) + (hidden ? " (no chip)" : "") + " " + labels);
            }
        }
        for (std::string& e : out)
            if (e.back() == ' ') e.pop_back();
        return out;
    }
};

using Payloads = std::vector<std::string>;

// Labels come in table order, not in the order a case names them: Tab and Escape in one poll give
// Esc, then Tab. The two shifts are separate keys with one label, so the second gives a Shift
// event of its own while the first is held.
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
        // A new KeyRun per case, so no record or held key carries over to the next.
        KeyRun r;
        EXPECT_EQ(r.run(c.polls), c.expected);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.log, "[oxlen-glintdeck] keyboard thread up\n");
    }
}

TEST(KeySampler, FailedEmissionStillReplacesThePreviousSet) {
    KeyRun r;
    // The shell still records a call that it fails, which is why the expected payloads can be read
    // back below.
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

using Events = std::vector<std::string>;

// The two events follow different things: keys-down the list of held labels, keys-pressed the keys
// that are new in this poll. Swapping left shift for right in one poll leaves the list at Shift,
// so there is no keys-down, yet the right shift is a new key and gives a press.
TEST(KeySampler, KeysDownFollowsTheLabelsHeldAndComesBeforeThePressInTheSamePoll) {
    struct Case {
        const char* what;
        std::vector<KeyStates> polls;
        Events expected;
    };
    const Case cases[] = {
        {"nothing held, nothing sent", {{}, {}, {}}, {}},
        {"a key down, held, released", {down({"A"}), down({"A"}), down({"A"}), {}},
         {"down A", "pressed A", "down"}},
        {"labels in table order, each change once",
         {down({"LControl"}), down({"LControl", "LShift"}), down({"LControl", "LShift", "P"}),
          down({"LControl", "LShift"}), down({"LShift"}), {}},
         {"down Ctrl", "pressed Ctrl", "down Ctrl,Shift", "pressed Shift", "down P,Ctrl,Shift", "pressed P",
          "down Ctrl,Shift", "down Shift", "down"}},
        {"one shift for the other keeps the labels: no keys-down",
         {down({"LShift"}), down({"RShift"}), {}}, {"down Shift", "pressed Shift", "pressed Shift", "down"}},
        {"both shifts give the label twice", {down({"LShift", "RShift"})},
         {"down Shift,Shift", "pressed Shift,Shift"}},
        {"keys out of the table change nothing", {down({"Command"}), down({"Command"})}, {"down ⌘", "pressed ⌘"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyRun r;
        r.run(c.polls);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.keyEvents(), c.expected);
    }
}

TEST(KeySampler, NothingTypedIntoAPasswordPromptLeavesTheSampler) {
    struct Case {
        const char* what;
        std::vector<KeyStates> polls;
        std::vector<bool> prompts;
        Events expected;
    };
    const Case cases[] = {
        {"keys typed into the prompt, then an ordinary window",
         {down({"A"}), down({"A", "B"}), down({"A", "B", "C"}), down({"C"}), down({"C"}), {}, down({"C"})},
         {false, true, true, false, false, false, false},
         // Entering the prompt tells the page that nothing it knows of is held any more, and that
         // the change shows no chip.
         {"down A", "pressed A", "down (no chip)", "down C", "pressed C"}},
        {"the Enter that closed the prompt, still held when focus left",
         {down({"S"}), down({"Enter"}), down({"Enter"}), {}, down({"Enter"})},
         {true, false, false, false, false},
         {"down Return", "pressed Return"}},
        {"a prompt focused from the first poll on", {down({"A"}), down({"A"}), down({"A", "B"})},
         {true, false, false},
         {"down B", "pressed B"}},
        {"a modifier held into the prompt is dropped quietly as it begins, and never sent again while held",
         {down({"LShift"}), down({"LShift", "A"}), down({"LShift"}), down({"LShift"}), {}, down({"LShift"})},
         {false, true, true, false, false, false},
         {"down Shift", "pressed Shift", "down (no chip)", "down Shift", "pressed Shift"}},
        {"a modifier released inside the prompt", {down({"LShift"}), down({"LShift"}), {}, {}, down({"B"})},
         {false, true, true, false, false},
         {"down Shift", "pressed Shift", "down (no chip)", "down B", "pressed B"}},
        {"a prompt that keeps the keyboard never sends", {down({"A"}), {}, down({"B"}), down({"B", "C"})},
         {true, true, true, true},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyRun r;
        r.run(c.polls, /*trust=*/true, c.prompts);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.keyEvents(), c.expected);
    }
}

} // namespace
} // namespace glintdeck
