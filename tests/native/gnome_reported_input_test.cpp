#include "dbus/reported_privacy.h"
#include "gnome/reported_input.h"

#include <gtest/gtest.h>

#include <memory>

namespace glintdeck {
namespace {

// The pointer the GNOME path's mouse sampler reads, from what the Shell extension reported.
TEST(GnomeReportedPointer, ReadsTheLatestReportAndSeesEveryClickOnceHoweverShort) {
    auto reports = std::make_shared<DesktopReports>();
    const std::unique_ptr<PointerSource> source = createReportedPointerSource(reports);

    // A source with no reports still gives a reading, with no button down, rather than an empty
    // optional.
    std::optional<PointerReading> r = source->read();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->left || r->right || r->middle) << "nothing reported yet";

    reports->reportPointer(640.5, 360);
    reports->reportButtons(ReportedRight);
    r = source->read();
    EXPECT_EQ(r->x, 640.5);
    EXPECT_EQ(r->y, 360);
    EXPECT_TRUE(r->right);
    EXPECT_FALSE(r->left);

    // Pressed and released between two passes: down in the first, up in the next.
    reports->reportButtons(ReportedRight | ReportedLeft);
    // The left button is already up in the latest report, so only a remembered press can make the
    // next read show it. That read uses the press up, and the one after it shows left released.
    reports->reportButtons(ReportedRight);
    r = source->read();
    EXPECT_TRUE(r->left) << "a click shorter than a pass";
    EXPECT_TRUE(r->right);
    r = source->read();
    EXPECT_FALSE(r->left);
    EXPECT_TRUE(r->right);

    reports->reportButtons(0);
    reports->reportButtons(ReportedMiddle);
    reports->reportButtons(0);
    r = source->read();
    EXPECT_TRUE(r->middle);
    EXPECT_FALSE(r->right) << "released before the pass, and pressed in none since the last";
    r = source->read();
    EXPECT_FALSE(r->left || r->right || r->middle);
    EXPECT_EQ(r->wheelX, 0);
    EXPECT_EQ(r->wheelY, 0);
}

// Gives the same privacy answer at every read, so that the wrapped keyboard's part in the result
// is known.
class FixedKeyboard final : public KeyboardSource {
public:
    explicit FixedKeyboard(bool privateNow) : private_(privateNow) {}
    std::optional<KeyboardReading> read() override {
        KeyboardReading reading;
        reading.keysArePrivate = private_;
        return reading;
    }

private:
    bool private_;
};

// XWayland cannot see a native password prompt; the focused window the Shell reports can.
TEST(GnomeKeyboardSource, KeysArePrivateWhileTheReportedFocusIsAPromptOrXWaylandSaysSo) {
    struct Case {
        const char* windowClass;
        const char* caption;
        bool xwaylandPrivate;
        bool expected;
    };
    // The first and fourth rows report the same window and differ only in the wrapped keyboard's
    // answer, which alone must make the keys private. In the second and third the wrapped keyboard
    // says no and the reported window decides.
    const Case cases[] = {
        {"org.gnome.TextEditor", "notes.txt", false, false},
        {"gcr-prompter", "Unlock Login Keyring", false, true},
        {"org.gnome.Terminal", "sudo: Password for user", false, true},
        {"org.gnome.TextEditor", "notes.txt", true, true},
        {"", "", false, false},
    };
    for (const Case& c : cases) {
        // Fresh reports for each row, so no focus carries over from the row before.
        auto reports = std::make_shared<DesktopReports>();
        reports->reportActiveWindow(c.windowClass, c.caption);
        const std::unique_ptr<KeyboardSource> source =
            createReportedPrivacyKeyboardSource(std::make_unique<FixedKeyboard>(c.xwaylandPrivate), reports);
        const std::optional<KeyboardReading> r = source->read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->keysArePrivate, c.expected) << c.windowClass << " / " << c.caption;
    }
    EXPECT_EQ(createReportedPrivacyKeyboardSource(nullptr, std::make_shared<DesktopReports>()), nullptr)
        << "no XWayland keyboard, no source";
}

} // namespace
} // namespace glintdeck
