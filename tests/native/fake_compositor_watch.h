#pragma once

#include "platform/compositor_watch.h"

#include <utility>

namespace glintdeck::test {

// A compositing manager the test starts and stops; the handler hears each change, as from the
// real watch's thread.
class FakeCompositorWatch : public CompositorWatch {
public:
    FakeCompositorWatch(bool present, CompositorHandler handler) : present_(present), handler_(std::move(handler)) {}
    bool present() const override { return present_; }
    void set(bool present) {
        if (present == present_) return;
        present_ = present;
        if (handler_) handler_(present);
    }

private:
    bool present_;
    CompositorHandler handler_;
};

} // namespace glintdeck::test
