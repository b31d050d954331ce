#pragma once

#include "base/status.h"

#include <functional>
#include <memory>
#include <string>

namespace glintdeck {

// Called with the new answer each time a compositing manager starts or stops, on the watch's
// own thread.
using CompositorHandler = std::function<void(bool present)>;

// Whether a compositing manager runs: without one a transparent window cannot be transparent.
class CompositorWatch {
public:
    virtual ~CompositorWatch() = default;
    virtual bool present() const = 0;
    // The line for the log while the overlay waits for what this watches; nothing where the
    // platform says itself why (it knows more than that a compositor is missing).
    virtual std::string absentNotice() const {
        return "no compositing manager: the overlay needs one and will appear when one starts";
    }
};

} // namespace glintdeck
