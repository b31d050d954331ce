#include "platform/kde/kglobalaccel_shortcuts.h"
#include "platform/kde/platform.h"

#include <gtest/gtest.h>

#include <Qt>

namespace glintdeck {
namespace {

TEST(KdeEavesdropSetting, OnlyAllKeysInTheXwaylandGroupCount) {
    const struct {
        const char* kwinrc;
        bool all;
    } cases[] = {
        {"", false},
        {"[Xwayland]\nXwaylandEavesdrops=All\n", true},
        {"[Compositing]\nBackend=OpenGL\n\n[Xwayland]\r\nXwaylandEavesdrops = All \r\n", true},
        {"[Xwayland]\nXwaylandEavesdrops=Combinations\n", false},
        {"[Xwayland]\nXwaylandEavesdrops=Modifiers\n", false},
        {"[Xwayland]\nXwaylandEavesdrops=None\n", false},
        // The key of another group, or the value for another key, says nothing.
        {"[Windows]\nXwaylandEavesdrops=All\n", false},
        {"[Xwayland]\nScale=1\nXwaylandEavesdropsMouse=All\n", false},
        // The last line of the key wins, as KDE's config reader has it.
        {"[Xwayland]\nXwaylandEavesdrops=All\nXwaylandEavesdrops=None\n", false},
        {"[Xwayland]\nXwaylandEavesdrops=all\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(kwinLetsXwaylandHearAllKeys(c.kwinrc), c.all) << c.kwinrc;
}

TEST(KdeShortcutKeys, CombinationsBecomeQtKeyCodesWithModifierBits) {
    const struct {
        Shortcut shortcut;
        int code;
    } cases[] = {
        {{"F1", ModNone}, Qt::Key_F1},
        {{"F12", ModNone}, Qt::Key_F12},
        {{"S", ModControl | ModAlt}, (Qt::ControlModifier | Qt::AltModifier | Qt::Key_S).toCombined()},
        {{"7", ModShift | ModSuper}, (Qt::ShiftModifier | Qt::MetaModifier | Qt::Key_7).toCombined()},
        {{"PageDown", ModNone}, Qt::Key_PageDown},
        {{"Enter", ModControl}, (Qt::ControlModifier | Qt::Key_Return).toCombined()},
        {{"Period", ModNone}, Qt::Key_Period},
        {{"F13", ModNone}, 0},
        {{"Escape", ModNone}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(kglobalaccelKeyCode(c.shortcut), c.code) << c.shortcut.key;
}

} // namespace
} // namespace glintdeck
