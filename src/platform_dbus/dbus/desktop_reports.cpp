#include "dbus/desktop_reports.h"

#include "platform/pointer_source.h"

namespace glintdeck {

void setReportedButtons(PointerReading& reading, unsigned held) {
    reading.left = held & ReportedLeft;
    reading.right = held & ReportedRight;
    reading.middle = held & ReportedMiddle;
}

std::optional<ReportedPointer> DesktopReports::pointer() const {
    std::lock_guard lock(mutex_);
    return pointer_;
}

std::optional<ReportedPointer> DesktopReports::takePointer() {
    std::lock_guard lock(mutex_);
    std::optional<ReportedPointer> taken = pointer_;
    if (taken && taken->held) taken->held = *taken->held | pressedSinceTaken_;
    pressedSinceTaken_ = 0;
    return taken;
}

ReportedWindow DesktopReports::activeWindow() const {
    std::lock_guard lock(mutex_);
    return window_;
}

void DesktopReports::reportPointer(double x, double y) {
    std::lock_guard lock(mutex_);
    ReportedPointer next = pointer_.value_or(ReportedPointer{});
    next.x = x;
    next.y = y;
    ++next.serial;
    pointer_ = next;
}

void DesktopReports::reportButtons(unsigned held) {
    std::lock_guard lock(mutex_);
    // Buttons change without a move; where they are is where the pointer was last seen.
    ReportedPointer next = pointer_.value_or(ReportedPointer{});
    next.held = held & (ReportedLeft | ReportedRight | ReportedMiddle);
    pressedSinceTaken_ |= *next.held;
    ++next.serial;
    pointer_ = next;
}

void DesktopReports::reportActiveWindow(std::string windowClass, std::string caption) {
    std::lock_guard lock(mutex_);
    window_ = {std::move(windowClass), std::move(caption)};
}

void DesktopReports::onShortcut(ShortcutListener listener) {
    std::lock_guard lock(mutex_);
    shortcut_ = std::move(listener);
}

void DesktopReports::onShortcutRefused(KeyListener listener) {
    std::lock_guard lock(mutex_);
    refused_ = std::move(listener);
}

void DesktopReports::onHello(HelloListener listener) {
    std::lock_guard lock(mutex_);
    hello_ = std::move(listener);
}

void DesktopReports::onGoodbye(HelloListener listener) {
    std::lock_guard lock(mutex_);
    goodbye_ = std::move(listener);
}

// The listener is copied out and called unlocked: it may read the reports itself.
void DesktopReports::reportShortcut(const std::string& key, bool pressed) const {
    ShortcutListener listener;
    {
        std::lock_guard lock(mutex_);
        listener = shortcut_;
    }
    if (listener) listener(key, pressed);
}

void DesktopReports::reportShortcutRefused(const std::string& key) const {
    KeyListener listener;
    {
        std::lock_guard lock(mutex_);
        listener = refused_;
    }
    if (listener) listener(key);
}

void DesktopReports::reportHello(const std::string& who) const {
    HelloListener listener;
    {
        std::lock_guard lock(mutex_);
        listener = hello_;
    }
    if (listener) listener(who);
}

void DesktopReports::reportGoodbye(const std::string& who) const {
    HelloListener listener;
    {
        std::lock_guard lock(mutex_);
        listener = goodbye_;
    }
    if (listener) listener(who);
}

} // namespace glintdeck
