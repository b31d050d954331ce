#include "fake_compositor_watch.h"
#include "platform/compositor_gate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace glintdeck;
using glintdeck::test::FakeCompositorWatch;

namespace {

const std::string kNoCompositor = "no compositing manager: the overlay needs one and will appear when one starts";

// The gate over a compositing manager the test starts and stops, and what its handler heard.
struct Gated {
    FakeCompositorWatch* watch = nullptr;  // owned by the gate
    std::vector<std::pair<bool, std::string>> heard;
    std::unique_ptr<OverlayGate> gate;

    explicit Gated(bool present) {
        auto made = createCompositorGate(
            [this, present](CompositorHandler handler) {
                auto fake = std::make_unique<FakeCompositorWatch>(present, std::move(handler));
                watch = fake.get();
                return Result<std::unique_ptr<CompositorWatch>>::value(std::move(fake));
            },
            [this](bool mayMap, const std::string& reason) { heard.emplace_back(mayMap, reason); });
        EXPECT_TRUE(made.ok());
        gate = made.takeValue();
    }
};

} // namespace

TEST(CompositorGate, OpenExactlyWhileACompositorRunsAndSaysWhatItWaitsFor) {
    Gated off(false);
    EXPECT_FALSE(off.gate->mayMap());
    EXPECT_EQ(off.gate->reason(), kNoCompositor);
    EXPECT_TRUE(off.heard.empty()) << "the state at start is asked, not told";

    Gated on(true);
    EXPECT_TRUE(on.gate->mayMap());
    EXPECT_EQ(on.gate->reason(), "");
}

TEST(CompositorGate, EachStartAndStopIsToldWithTheLineForTheLog) {
    Gated g(true);
    g.watch->set(false);
    EXPECT_FALSE(g.gate->mayMap());
    g.watch->set(true);
    EXPECT_TRUE(g.gate->mayMap());
    g.watch->set(false);
    const std::vector<std::pair<bool, std::string>> told = {{false, kNoCompositor}, {true, ""}, {false, kNoCompositor}};
    EXPECT_EQ(g.heard, told);
}

TEST(CompositorGate, AWatchThatCannotStartIsNoGate) {
    bool heard = false;
    auto made = createCompositorGate(
        [](CompositorHandler) { return Result<std::unique_ptr<CompositorWatch>>::failure("no X display"); },
        [&heard](bool, const std::string&) { heard = true; });
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "no X display");
    EXPECT_FALSE(heard);
}
