#pragma once

#include <atomic>
#include <functional>
#include <utility>

namespace glintdeck {

// Whether a drawing mode (F2 or F3 held) holds the overlays now: they take the pointer, and an
// overlay made meanwhile joins them. Any thread.
class DrawingMode {
public:
    void setHeld(bool held) {
        if (held_.exchange(held) != held && changed_) changed_(held);
    }
    bool held() const { return held_.load(); }
    // Told of every change, on the thread that makes it (the main thread: hotkeys and tray). Set
    // once, before the first change.
    void onChange(std::function<void(bool)> changed) { changed_ = std::move(changed); }

private:
    std::atomic<bool> held_{false};
    std::function<void(bool)> changed_;
};

} // namespace glintdeck
