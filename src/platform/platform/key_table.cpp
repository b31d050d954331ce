#include "platform/key_table.h"

namespace glintdeck {

namespace {

// Evdev codes from linux/input-event-codes.h; the right Super key (KEY_RIGHTMETA, 126) is the right
// Command key and stays out like every other key that is not listed.
constexpr std::array<KeyDef, kKeyCount> kTable{{
    {"Key0", 29, 11}, {"Key1", 18, 2}, {"Key2", 19, 3}, {"Key3", 20, 4}, {"Key4", 21, 5},
    {"Key5", 23, 6}, {"Key6", 22, 7}, {"Key7", 26, 8}, {"Key8", 28, 9}, {"Key9", 25, 10},

    {"A", 0, 30}, {"B", 11, 48}, {"C", 8, 46}, {"D", 2, 32}, {"E", 14, 18}, {"F", 3, 33},
    {"G", 5, 34}, {"H", 4, 35}, {"I", 34, 23}, {"J", 38, 36}, {"K", 40, 37}, {"L", 37, 38},
    {"M", 46, 50}, {"N", 45, 49}, {"O", 31, 24}, {"P", 35, 25}, {"Q", 12, 16}, {"R", 15, 19},
    {"S", 1, 31}, {"T", 17, 20}, {"U", 32, 22}, {"V", 9, 47}, {"W", 13, 17}, {"X", 7, 45},
    {"Y", 16, 21}, {"Z", 6, 44},

    {"F1", 122, 59}, {"F2", 120, 60}, {"F3", 99, 61}, {"F4", 118, 62}, {"F5", 96, 63},
    {"F6", 97, 64}, {"F7", 98, 65}, {"F8", 100, 66}, {"F9", 101, 67}, {"F10", 109, 68},
    {"F11", 103, 87}, {"F12", 111, 88}, {"F13", 105, 183}, {"F14", 107, 184}, {"F15", 113, 185},
    {"F16", 106, 186}, {"F17", 64, 187}, {"F18", 79, 188}, {"F19", 80, 189}, {"F20", 90, 190},

    {"Numpad0", 82, 82}, {"Numpad1", 83, 79}, {"Numpad2", 84, 80}, {"Numpad3", 85, 81},
    {"Numpad4", 86, 75}, {"Numpad5", 87, 76}, {"Numpad6", 88, 77}, {"Numpad7", 89, 71},
    {"Numpad8", 91, 72}, {"Numpad9", 92, 73}, {"NumpadAdd", 69, 78}, {"NumpadSubtract", 78, 74},
    {"NumpadDivide", 75, 98}, {"NumpadMultiply", 67, 55}, {"NumpadEquals", 81, 117},
    {"NumpadEnter", 76, 96}, {"NumpadDecimal", 65, 83},

    {"Escape", 53, 1}, {"Space", 49, 57}, {"LControl", 59, 29}, {"RControl", 62, 97},
    {"LShift", 56, 42}, {"RShift", 60, 54}, {"LOption", 58, 56}, {"ROption", 61, 100},
    {"Command", 55, 125},

    {"Enter", 36, 28}, {"Up", 126, 103}, {"Down", 125, 108}, {"Left", 123, 105}, {"Right", 124, 106},
    {"Backspace", 51, 14}, {"CapsLock", 57, 58}, {"Tab", 48, 15}, {"Home", 115, 102}, {"End", 119, 107},
    {"PageUp", 116, 104}, {"PageDown", 121, 109}, {"Insert", 114, 110}, {"Delete", 117, 111},

    {"Grave", 50, 41}, {"Minus", 27, 12}, {"Equal", 24, 13}, {"LeftBracket", 33, 26},
    {"RightBracket", 30, 27}, {"BackSlash", 42, 43}, {"Semicolon", 41, 39}, {"Apostrophe", 39, 40},
    {"Comma", 43, 51}, {"Dot", 47, 52}, {"Slash", 44, 53},
}};

} // namespace

const std::array<KeyDef, kKeyCount>& keyTable() { return kTable; }

} // namespace glintdeck
