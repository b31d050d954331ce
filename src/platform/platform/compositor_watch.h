#pragma once

#include "base/status.h"

#include <functional>
#include <memory>

namespace glintdeck {

// Called with the new answer each time a compositing manager starts or stops, on the watch's
// own thread.
using CompositorHandler = std::function<void(bool present)>;

// Whether a compositing manager runs: without one a transparent window cannot be transparent.
class CompositorWatch {
public:
    virtual ~CompositorWatch() = default;
    virtual bool present() const = 0;
};

} // namespace glintdeck
