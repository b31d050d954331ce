/*
 * Compares the key table with a second, hand-written list and tests the functions built on it:
 * newKeys finds the keys just pressed, keyLabels turns a key set into labels, and keysPressedJson
 * and jsonString turn text into JSON. Table order ties these together, because the bits of a
 * KeyStates are table indexes and labels come out in that order. Moving a table row therefore
 * changes both, and kExpected has to be changed along with it.
 */
#include "input/input_payloads.h"
#include "input/key_labels.h"
#include "platform/key_table.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <set>
#include <string>

namespace glintdeck {
namespace {

// One expected table row. Names and both codes are unique across the rows, but a label may repeat:
// LShift and RShift both read Shift.
struct ExpectedKey {
    const char* name;
    int macCode;
    int evdevCode;
    const char* label;
};

// Written independently of the table: macOS codes from Apple's virtual key list, evdev codes from
// the kernel's own header, labels from the label rule.
const ExpectedKey kExpected[kKeyCount] = {
    {"Key0", 29, KEY_0, "Key0"}, {"Key1", 18, KEY_1, "Key1"}, {"Key2", 19, KEY_2, "Key2"},
    {"Key3", 20, KEY_3, "Key3"}, {"Key4", 21, KEY_4, "Key4"}, {"Key5", 23, KEY_5, "Key5"},
    {"Key6", 22, KEY_6, "Key6"}, {"Key7", 26, KEY_7, "Key7"}, {"Key8", 28, KEY_8, "Key8"},
    {"Key9", 25, KEY_9, "Key9"},
    {"A", 0, KEY_A, "A"}, {"B", 11, KEY_B, "B"}, {"C", 8, KEY_C, "C"}, {"D", 2, KEY_D, "D"},
    {"E", 14, KEY_E, "E"}, {"F", 3, KEY_F, "F"}, {"G", 5, KEY_G, "G"}, {"H", 4, KEY_H, "H"},
    {"I", 34, KEY_I, "I"}, {"J", 38, KEY_J, "J"}, {"K", 40, KEY_K, "K"}, {"L", 37, KEY_L, "L"},
    {"M", 46, KEY_M, "M"}, {"N", 45, KEY_N, "N"}, {"O", 31, KEY_O, "O"}, {"P", 35, KEY_P, "P"},
    {"Q", 12, KEY_Q, "Q"}, {"R", 15, KEY_R, "R"}, {"S", 1, KEY_S, "S"}, {"T", 17, KEY_T, "T"},
    {"U", 32, KEY_U, "U"}, {"V", 9, KEY_V, "V"}, {"W", 13, KEY_W, "W"}, {"X", 7, KEY_X, "X"},
    {"Y", 16, KEY_Y, "Y"}, {"Z", 6, KEY_Z, "Z"},
    {"F1", 122, KEY_F1, "F1"}, {"F2", 120, KEY_F2, "F2"}, {"F3", 99, KEY_F3, "F3"},
    {"F4", 118, KEY_F4, "F4"}, {"F5", 96, KEY_F5, "F5"}, {"F6", 97, KEY_F6, "F6"},
    {"F7", 98, KEY_F7, "F7"}, {"F8", 100, KEY_F8, "F8"}, {"F9", 101, KEY_F9, "F9"},
    {"F10", 109, KEY_F10, "F10"}, {"F11", 103, KEY_F11, "F11"}, {"F12", 111, KEY_F12, "F12"},
    {"F13", 105, KEY_F13, "F13"}, {"F14", 107, KEY_F14, "F14"}, {"F15", 113, KEY_F15, "F15"},
    {"F16", 106, KEY_F16, "F16"}, {"F17", 64, KEY_F17, "F17"}, {"F18", 79, KEY_F18, "F18"},
    {"F19", 80, KEY_F19, "F19"}, {"F20", 90, KEY_F20, "F20"},
    {"Numpad0", 82, KEY_KP0, "Numpad0"}, {"Numpad1", 83, KEY_KP1, "Numpad1"},
    {"Numpad2", 84, KEY_KP2, "Numpad2"}, {"Numpad3", 85, KEY_KP3, "Numpad3"},
    {"Numpad4", 86, KEY_KP4, "Numpad4"}, {"Numpad5", 87, KEY_KP5, "Numpad5"},
    {"Numpad6", 88, KEY_KP6, "Numpad6"}, {"Numpad7", 89, KEY_KP7, "Numpad7"},
    {"Numpad8", 91, KEY_KP8, "Numpad8"}, {"Numpad9", 92, KEY_KP9, "Numpad9"},
    {"NumpadAdd", 69, KEY_KPPLUS, "NumpadAdd"}, {"NumpadSubtract", 78, KEY_KPMINUS, "NumpadSubtract"},
    {"NumpadDivide", 75, KEY_KPSLASH, "NumpadDivide"}, {"NumpadMultiply", 67, KEY_KPASTERISK, "NumpadMultiply"},
    {"NumpadEquals", 81, KEY_KPEQUAL, "NumpadEquals"}, {"NumpadEnter", 76, KEY_KPENTER, "NumpadEnter"},
    {"NumpadDecimal", 65, KEY_KPDOT, "NumpadDecimal"},
    {"Escape", 53, KEY_ESC, "Esc"}, {"Space", 49, KEY_SPACE, "Space"},
    {"LControl", 59, KEY_LEFTCTRL, "Ctrl"}, {"RControl", 62, KEY_RIGHTCTRL, "Ctrl"},
    {"LShift", 56, KEY_LEFTSHIFT, "Shift"}, {"RShift", 60, KEY_RIGHTSHIFT, "Shift"},
    {"LOption", 58, KEY_LEFTALT, "LOption"}, {"ROption", 61, KEY_RIGHTALT, "ROption"},
    {"Command", 55, KEY_LEFTMETA, "\u2318"},
    {"Enter", 36, KEY_ENTER, "Return"}, {"Up", 126, KEY_UP, "\u2191"}, {"Down", 125, KEY_DOWN, "\u2193"},
    {"Left", 123, KEY_LEFT, "\u2190"}, {"Right", 124, KEY_RIGHT, "\u2192"},
    {"Backspace", 51, KEY_BACKSPACE, "\u232B"}, {"CapsLock", 57, KEY_CAPSLOCK, "CapsLock"},
    {"Tab", 48, KEY_TAB, "Tab"}, {"Home", 115, KEY_HOME, "Home"}, {"End", 119, KEY_END, "End"},
    {"PageUp", 116, KEY_PAGEUP, "PageUp"}, {"PageDown", 121, KEY_PAGEDOWN, "PageDown"},
    {"Insert", 114, KEY_INSERT, "Insert"}, {"Delete", 117, KEY_DELETE, "Delete"},
    {"Grave", 50, KEY_GRAVE, "Grave"}, {"Minus", 27, KEY_MINUS, "Minus"}, {"Equal", 24, KEY_EQUAL, "Equal"},
    {"LeftBracket", 33, KEY_LEFTBRACE, "LeftBracket"}, {"RightBracket", 30, KEY_RIGHTBRACE, "RightBracket"},
    {"BackSlash", 42, KEY_BACKSLASH, "BackSlash"}, {"Semicolon", 41, KEY_SEMICOLON, "Semicolon"},
    {"Apostrophe", 39, KEY_APOSTROPHE, "Apostrophe"}, {"Comma", 43, KEY_COMMA, "Comma"},
    {"Dot", 47, KEY_DOT, "Dot"}, {"Slash", 44, KEY_SLASH, "Slash"},
};

// Row i is compared with table[i], so the order is checked along with the contents. kExpected
// needs exactly kKeyCount rows: missing ones would be filled with null names, and extra ones would
// not compile.
TEST(KeyTable, EveryKeyHasItsNameCodesAndLabelInTableOrder) {
    const auto& table = keyTable();
    // Written as a number, not as kKeyCount, so that a key added or dropped shows up here. A wrong
    // size stops the test before the loop.
    ASSERT_EQ(table.size(), 107u);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(kExpected[i].name);
        EXPECT_EQ(table[i].name, kExpected[i].name);
        EXPECT_EQ(table[i].macCode, kExpected[i].macCode);
        EXPECT_EQ(table[i].evdevCode, kExpected[i].evdevCode);
        EXPECT_EQ(keyLabel(table[i]), kExpected[i].label);
    }
}

// A set drops duplicates, so a size of 107 means that no two keys share a name or a code. A shared
// code would let one physical key stand for two table entries.
TEST(KeyTable, NamesAndPositionsAreUniqueAndTheRightCommandKeyIsAbsent) {
    std::set<std::string_view> names;
    std::set<int> macCodes, evdevCodes;
    for (const KeyDef& key : keyTable()) {
        names.insert(key.name);
        macCodes.insert(key.macCode);
        evdevCodes.insert(key.evdevCode);
    }
    EXPECT_EQ(names.size(), 107u);
    EXPECT_EQ(macCodes.size(), 107u);
    EXPECT_EQ(evdevCodes.size(), 107u);
    // Keys the table leaves out by rule: right Command, fn, keypad Clear, volume, ISO section.
    for (int mac : {54, 63, 71, 72, 73, 74, 10}) EXPECT_EQ(macCodes.count(mac), 0u) << mac;
    // The left Command key is in the table as KEY_LEFTMETA, so KEY_RIGHTMETA must not turn up as a
    // second one.
    for (int evdev : {KEY_RIGHTMETA, KEY_FN, KEY_VOLUMEUP, KEY_VOLUMEDOWN, KEY_MUTE, KEY_102ND})
        EXPECT_EQ(evdevCodes.count(evdev), 0u) << evdev;
}

// A name that is not in the table sets no bit and raises no failure here, so names must be spelt
// as in kExpected.
KeyStates keysNamed(std::initializer_list<std::string_view> names) {
    KeyStates states;
    const auto& table = keyTable();
    for (std::string_view name : names)
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].name == name) states.set(i);
    return states;
}

// The expected set holds the bits that are set in current and clear in previous. With A before and
// B now the answer is B alone: the release of A leaves no trace.
TEST(KeyTable, NewKeysAreDownNowAndWereUpAtThePreviousPoll) {
    struct Case {
        const char* what;
        KeyStates previous;
        KeyStates current;
        KeyStates expected;
    };
    const Case cases[] = {
        {"nothing down", {}, {}, {}},
        {"first poll sees a key", {}, keysNamed({"A"}), keysNamed({"A"})},
        {"held key is not new", keysNamed({"A"}), keysNamed({"A"}), {}},
        {"release is never reported", keysNamed({"A", "C"}), keysNamed({"C"}), {}},
        {"chord member added", keysNamed({"Command"}), keysNamed({"Command", "C"}), keysNamed({"C"})},
        {"second shift while the first is held", keysNamed({"LShift"}), keysNamed({"LShift", "RShift"}),
         keysNamed({"RShift"})},
        {"swap in one poll", keysNamed({"A"}), keysNamed({"B"}), keysNamed({"B"})},
    };
    // The call takes current first, the reverse of the field order above. Both have the same type,
    // so swapped arguments would compile and report releases instead of presses.
    for (const Case& c : cases) EXPECT_EQ(newKeys(c.current, c.previous), c.expected) << c.what;
}

// Each set bit gives one label, and equal labels are not merged. The order in which a case names
// its keys does not matter: LControl, RControl, Key1 and Numpad1 come out as Key1, Numpad1, Ctrl,
// Ctrl.
TEST(KeyTable, LabelsComeOnePerKeyInTableOrderWithRepeats) {
    using Labels = std::vector<std::string_view>;
    EXPECT_EQ(keyLabels({}), Labels{});
    EXPECT_EQ(keyLabels(keysNamed({"C", "Command"})), (Labels{"C", "\u2318"}));
    EXPECT_EQ(keyLabels(keysNamed({"LShift", "RShift"})), (Labels{"Shift", "Shift"}));
    EXPECT_EQ(keyLabels(keysNamed({"LControl", "RControl", "Key1", "Numpad1"})),
              (Labels{"Key1", "Numpad1", "Ctrl", "Ctrl"}));
}

TEST(KeysPressedPayload, IsOneArrayOfUtf8Labels) {
    using Labels = std::vector<std::string_view>;
    EXPECT_EQ(keysPressedJson(Labels{"\u2318", "C"}), "{\"keys\":[\"\xE2\x8C\x98\",\"C\"]}");
    EXPECT_EQ(keysPressedJson(Labels{"Shift"}), "{\"keys\":[\"Shift\"]}");
    EXPECT_EQ(keysPressedJson(Labels{"Shift", "Shift"}), "{\"keys\":[\"Shift\",\"Shift\"]}");
}

// Quotes, backslashes and control characters below 0x20 are escaped; 0x7F and non-ASCII text pass
// through unchanged. The expected text includes the surrounding quotes, which jsonString adds
// itself.
TEST(KeysPressedPayload, StringsAreEscapedAsJsonRequires) {
    // In the NUL case the length 5 is given by hand, because a string built from the bare literal
    // would end before the NUL and the x would be lost.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nfeed\ttab\rret", "\"line\\nfeed\\ttab\\rret\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x1f\x7f", "\"\\u001f\x7f\""},
        {"\u2190\u232B", "\"\u2190\u232B\""},
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(jsonString(text), json);
}

} // namespace
} // namespace glintdeck
