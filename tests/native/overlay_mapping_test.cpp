#include "fake_overlay_gate.h"
#include "fake_shell.h"
#include "controls/actions.h"
#include "shell/overlay_mapping.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace glintdeck;
using glintdeck::test::FakeOverlayGate;

namespace {

// The overlay as the shell keeps it: what the window was told ("map", "unmap") and how often the
// closed gate was announced, driven by a gate that opens and closes (a compositor that starts and
// stops, a desktop script that runs and is taken out).
struct Stage {
    std::vector<std::string> record;
    std::unique_ptr<OverlayMapping> mapping;
    std::unique_ptr<FakeOverlayGate> gate;

    explicit Stage(bool compositor, bool wanted = true, bool permitted = true) {
        gate = std::make_unique<FakeOverlayGate>(compositor,
                                                  [this](bool mayMap, const std::string&) { mapping->setGate(mayMap); });
        mapping = std::make_unique<OverlayMapping>(
            wanted, gate->mayMap(), permitted, [this](bool mapped) { record.push_back(mapped ? "map" : "unmap"); },
            [this] { record.push_back("notice"); });
    }
};

// A window whose show, hide and is-visible go through the mapping, as the shell's overlay does,
// so that the visibility toggle is exercised on its real path.
class MappedWindow : public Window {
public:
    explicit MappedWindow(OverlayMapping& mapping) : mapping_(mapping) {}
    std::string label() const override { return "main"; }
    Status show() override { return mapping_.setWanted(true), Status::success(); }
    Status hide() override { return mapping_.setWanted(false), Status::success(); }
    Status focus() override { return Status::success(); }
    Status returnFocus() override { return Status::success(); }
    Result<bool> isVisible() override { return Result<bool>::value(mapping_.wanted()); }
    Status setSize(double, double) override { return Status::success(); }
    Status setPosition(double, double) override { return Status::success(); }
    Status setAlwaysOnTop(bool) override { return Status::success(); }
    Status setIgnoreCursorEvents(bool) override { return Status::success(); }
    Result<double> devicePixelRatio() override { return Result<double>::value(1.0); }

private:
    OverlayMapping& mapping_;
};

// The shell hands out the mapped overlay as `main`, as the real one does.
struct OverlayShell : test::FakeShell {
    explicit OverlayShell(Window& overlay) : overlay(overlay) {}
    Window& overlay;
    Window* window(const std::string& label) override { return label == "main" ? &overlay : FakeShell::window(label); }
};

using Record = std::vector<std::string>;

} // namespace

TEST(OverlayMapping, StartingWithoutACompositorAnnouncesItOnceAndMapsNothing) {
    Stage stage(false);
    EXPECT_EQ(stage.record, Record({"notice"}));
    EXPECT_FALSE(stage.mapping->mapped());
    EXPECT_TRUE(stage.mapping->wanted());
}

TEST(OverlayMapping, StartingWithACompositorSaysNothing) {
    Stage stage(true);
    EXPECT_EQ(stage.record, Record());
    EXPECT_TRUE(stage.mapping->mapped());
}

TEST(OverlayMapping, FollowsTheCompositorAsItStartsAndStops) {
    Stage stage(false);
    stage.gate->set(true);
    stage.gate->set(false);
    stage.gate->set(true);
    EXPECT_EQ(stage.record, Record({"notice", "map", "notice", "unmap", "map"}));
}

TEST(OverlayMapping, MappedOnlyWhenWantedAndComposited) {
    struct Case {
        bool compositor;
        bool wanted;
        bool mapped;
    };
    for (const Case c : {Case{false, false, false}, Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        Stage stage(c.compositor, c.wanted);
        EXPECT_EQ(stage.mapping->mapped(), c.mapped) << c.compositor << c.wanted;
    }
}

TEST(OverlayMapping, TheVisibilityToggleWorksOnTheWishWhileNoCompositorRuns) {
    Stage stage(false);
    MappedWindow overlay(*stage.mapping);
    OverlayShell shell(overlay);

    toggleOverlayVisibility(shell);  // F5: hidden by wish, though nothing was mapped
    EXPECT_FALSE(stage.mapping->wanted());
    stage.gate->set(true);  // a compositor starts while the user keeps the overlay hidden
    EXPECT_FALSE(stage.mapping->mapped());
    toggleOverlayVisibility(shell);  // F5 again: shown, now over a compositor
    EXPECT_TRUE(stage.mapping->mapped());
    stage.gate->set(false);
    toggleOverlayVisibility(shell);  // hidden by wish while the compositor is gone
    stage.gate->set(true);
    EXPECT_FALSE(stage.mapping->mapped());
    EXPECT_EQ(stage.record, Record({"notice", "map", "notice", "unmap"}));
}

TEST(OverlayMapping, AShowRequestWhileMappedMapsAgainToComeToTheFront) {
    Stage stage(true);
    stage.mapping->setWanted(true);
    stage.mapping->setWanted(false);
    stage.mapping->setWanted(false);
    EXPECT_EQ(stage.record, Record({"map", "unmap"}));
}

// A desktop that lets no input through the overlay: whatever the user asks and the compositor
// does, nothing is ever mapped, and no notice promises that the overlay will appear.
TEST(OverlayMapping, AWithheldOverlayIsNeverMappedWhateverTheWishAndTheCompositor) {
    for (const bool compositor : {true, false}) {
        for (const bool wanted : {true, false}) {
            Stage stage(compositor, wanted, /*permitted*/ false);
            MappedWindow overlay(*stage.mapping);
            OverlayShell shell(overlay);

            stage.mapping->setWanted(true);
            toggleOverlayVisibility(shell);
            toggleOverlayVisibility(shell);
            stage.gate->set(!compositor);
            stage.gate->set(compositor);
            stage.mapping->setWanted(true);
            EXPECT_FALSE(stage.mapping->mapped()) << compositor << wanted;
            EXPECT_EQ(stage.record, Record()) << compositor << wanted;
            EXPECT_TRUE(stage.mapping->wanted()) << "the wish is kept: " << compositor << wanted;
        }
    }
}

// A desktop's own way of letting input through, once in force, maps the overlay the user wants,
// and it waits for a compositor like any other.
TEST(OverlayMapping, PermissionComingAndGoingMapsAndUnmapsWhatTheUserWants) {
    Stage stage(true, true, false);
    stage.mapping->setPermitted(true);
    stage.mapping->setPermitted(true);
    stage.mapping->setPermitted(false);
    EXPECT_EQ(stage.record, Record({"map", "unmap"}));

    Stage waiting(false, true, false);
    waiting.mapping->setPermitted(true);
    waiting.gate->set(true);
    EXPECT_EQ(waiting.record, Record({"notice", "map"}));

    Stage hidden(true, false, false);
    hidden.mapping->setPermitted(true);
    EXPECT_EQ(hidden.record, Record());
}
