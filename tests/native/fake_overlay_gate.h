#pragma once

#include "platform/overlay_gate.h"

#include <string>
#include <utility>

namespace glintdeck::test {

// An overlay gate the test opens and closes; the handler hears each change, as from the thread
// of whatever the real gate watches.
class FakeOverlayGate : public OverlayGate {
public:
    FakeOverlayGate(bool open, OverlayGateHandler handler) : open_(open), handler_(std::move(handler)) {}
    bool mayMap() const override { return open_; }
    std::string reason() const override { return open_ ? std::string() : reason_; }
    void set(bool open, std::string reason = "closed") {
        if (open == open_) return;
        open_ = open;
        reason_ = std::move(reason);
        if (handler_) handler_(open, this->reason());
    }

private:
    bool open_;
    std::string reason_ = "closed";
    OverlayGateHandler handler_;
};

} // namespace glintdeck::test
