#include "platform/compositor_gate.h"

#include <utility>

namespace glintdeck {

namespace {

class CompositorGate final : public OverlayGate {
public:
    explicit CompositorGate(std::unique_ptr<CompositorWatch> watch) : watch_(std::move(watch)) {}
    bool mayMap() const override { return watch_->present(); }
    std::string reason() const override { return mayMap() ? std::string() : kNoCompositorReason; }

private:
    std::unique_ptr<CompositorWatch> watch_;
};

} // namespace

Result<std::unique_ptr<OverlayGate>> createCompositorGate(const CompositorWatchMaker& make, OverlayGateHandler handler) {
    using R = Result<std::unique_ptr<OverlayGate>>;
    // The watch's own answer is passed on, not the gate's: the gate may not exist yet, or be gone,
    // when the watch's thread hears of a change.
    auto watch = make([handler = std::move(handler)](bool present) {
        if (handler) handler(present, present ? std::string() : std::string(kNoCompositorReason));
    });
    if (!watch) return R::failure(watch.error());
    return R::value(std::make_unique<CompositorGate>(watch.takeValue()));
}

} // namespace glintdeck
