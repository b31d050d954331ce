#include "gnome/extension_notice.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace glintdeck {
namespace {

const std::string kWithout = ", and without it the overlay would take every click from the desktop's own windows";
const std::string kReinstall = "install the program's package made for this release of your system, log out and back "
                               "in, then start the program again";

// The Shell's answers as GetExtensionInfo gives them, each state of 43 to 50 as the program reads it.
TEST(GnomeExtensionInfo, EveryStateTheShellReportsIsReadAsWhatItMeans) {
    const struct {
        int state;
        ExtensionState read;
    } cases[] = {
        {1, ExtensionState::Enabled},   {2, ExtensionState::Disabled}, {3, ExtensionState::Errored},
        {4, ExtensionState::OutOfDate}, {6, ExtensionState::Disabled}, {7, ExtensionState::Disabled},
        {8, ExtensionState::Disabled},  {99, ExtensionState::Disabled},
    };
    for (const auto& c : cases) {
        QVariantMap answer{{"uuid", "glintdeck@oxlen.com"}, {"state", double(c.state)}};
        EXPECT_EQ(extensionInfoFrom(answer).state, c.read) << "state " << c.state;
    }
    EXPECT_EQ(extensionInfoFrom({}).state, ExtensionState::Missing);

    const ExtensionInfo refused = extensionInfoFrom({{"state", 4.0}, {"path", QString("/x/glintdeck@oxlen.com")}});
    EXPECT_EQ(refused.path, "/x/glintdeck@oxlen.com");
    EXPECT_EQ(shellVersionsIn(R"({"uuid": "glintdeck@oxlen.com", "shell-version": ["43", "44", 45]})"),
              (std::vector<std::string>{"43", "44"}));
    EXPECT_TRUE(shellVersionsIn("not json").empty());
    EXPECT_TRUE(shellVersionsIn(R"({"shell-version": "43"})").empty());
    const ExtensionInfo failed = extensionInfoFrom(
        {{"state", 3.0}, {"error", QString("TypeError: global.stage.repick_device is not a function")}});
    EXPECT_EQ(failed.error, "TypeError: global.stage.repick_device is not a function");
}

// Never "not enabled" for an extension the Shell refused or stopped; each says what the Shell said
// and the remedy for that case, and only the one merely off gets the button.
TEST(GnomeExtensionNotice, SaysWhatTheShellReportedAndTheRemedyForIt) {
    EXPECT_FALSE(gnomeExtensionWithheld({ExtensionState::Enabled, "", {}, ""}, "48.7").has_value());

    const struct {
        ExtensionInfo info;
        std::string version;
        std::string reason;
        std::string remedy;
        bool button;
    } cases[] = {
        {{ExtensionState::OutOfDate, "", {"43", "44", "45"}, ""},
         "50.5",
         "GNOME Shell 50.5 refuses the program's extension (glintdeck@oxlen.com) as made for GNOME Shell 43, 44, 45" +
             kWithout,
         kReinstall,
         false},
        {{ExtensionState::OutOfDate, "", {}, ""},
         "",
         "GNOME Shell refuses the program's extension (glintdeck@oxlen.com) as made for other versions" + kWithout,
         kReinstall,
         false},
        {{ExtensionState::Errored, "TypeError: x is not a function", {}, ""},
         "48.7",
         "GNOME Shell stopped the program's extension (glintdeck@oxlen.com) with an error (TypeError: x is not a "
         "function)" +
             kWithout,
         kReinstall,
         false},
        {{ExtensionState::Disabled, "", {}, ""},
         "",
         "the program's GNOME Shell extension (glintdeck@oxlen.com) is not enabled" + kWithout,
         "enable it (with the button here, or in the Extensions app), then start the program again",
         true},
        {{ExtensionState::Missing, "", {}, ""},
         "",
         "GNOME Shell has not loaded the program's extension (glintdeck@oxlen.com)" + kWithout,
         "install it (the program's package does, and so does make run), log out and back in, then start the program "
         "again",
         false},
    };
    for (const auto& c : cases) {
        const std::optional<OverlayWithheld> withheld = gnomeExtensionWithheld(c.info, c.version);
        ASSERT_TRUE(withheld.has_value()) << c.reason;
        EXPECT_EQ(withheld->reason, c.reason);
        EXPECT_EQ(withheld->remedy, c.remedy);
        EXPECT_EQ(!withheld->action.empty(), c.button) << c.reason;
        EXPECT_EQ(static_cast<bool>(withheld->act), c.button) << c.reason;
    }
}

} // namespace
} // namespace glintdeck
