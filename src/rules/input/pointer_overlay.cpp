#include "input/pointer_overlay.h"

namespace glintdeck {

void PointerOverlay::set(const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (label_ != label) label_ = label;
}

std::string PointerOverlay::get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return label_;
}

} // namespace glintdeck
