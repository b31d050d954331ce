#include "platform/kde/kglobalaccel_shortcuts.h"
#include "platform/kde/platform.h"
#include "platform/kde/reported_input.h"

#include <gtest/gtest.h>

#include <Qt>

#include <deque>
#include <memory>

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

// Stands for the X11 pointer source over XWayland: its readings in turn, then none (gone).
class ScriptedPointer final : public PointerSource {
public:
    explicit ScriptedPointer(std::deque<PointerReading> readings) : readings_(std::move(readings)) {}
    std::optional<PointerReading> read() override {
        if (readings_.empty()) return std::nullopt;
        PointerReading r = readings_.front();
        readings_.pop_front();
        return r;
    }

private:
    std::deque<PointerReading> readings_;
};

PointerReading x11Reading(bool left, bool right, bool middle) {
    PointerReading r;
    // XWayland's idea of the pointer is stale over native windows: never the one used.
    r.x = 1;
    r.y = 2;
    r.left = left;
    r.right = right;
    r.middle = middle;
    return r;
}

// The position is always the script's; the buttons are XWayland's (over X11 windows it hears
// them), and up without it or once it has gone away.
TEST(KdeReportedPointer, PositionFromTheScriptButtonsFromXwaylandWhereItHearsThem) {
    auto reports = std::make_shared<DesktopReports>();
    reports->reportPointer(640.5, 360);

    const std::unique_ptr<PointerSource> deaf = createReportedPointerSource(reports, nullptr);
    std::optional<PointerReading> r = deaf->read();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->logical);
    EXPECT_EQ(r->x, 640.5);
    EXPECT_FALSE(r->left || r->right || r->middle);

    const std::unique_ptr<PointerSource> hearing = createReportedPointerSource(
        reports, std::make_unique<ScriptedPointer>(std::deque<PointerReading>{
                     x11Reading(true, false, false), x11Reading(false, true, true), x11Reading(false, false, false)}));
    r = hearing->read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x, 640.5);
    EXPECT_EQ(r->y, 360);
    EXPECT_TRUE(r->logical);
    EXPECT_TRUE(r->left);
    EXPECT_FALSE(r->right || r->middle);

    reports->reportPointer(100, 200);
    r = hearing->read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x, 100);
    EXPECT_EQ(r->y, 200);
    EXPECT_FALSE(r->left);
    EXPECT_TRUE(r->right && r->middle);

    r = hearing->read();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->left || r->right || r->middle);

    // XWayland gone: the pointer goes on, buttons up, and the sampler is not ended.
    for (int i = 0; i < 2; ++i) {
        r = hearing->read();
        ASSERT_TRUE(r) << "reading " << i << " after XWayland went away";
        EXPECT_EQ(r->x, 100);
        EXPECT_FALSE(r->left || r->right || r->middle);
    }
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
