#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace glintdeck {

struct PointerReading;

// Mouse buttons as a desktop reports them held.
enum ReportedButton : unsigned { ReportedLeft = 1, ReportedRight = 2, ReportedMiddle = 4 };

// Marks held in `reading` the buttons of `held` (ReportedButton bits), and the others up.
void setReportedButtons(PointerReading& reading, unsigned held);

// The pointer as the desktop last reported it.
struct ReportedPointer {
    double x = 0;  // the desktop's own global coordinates, in its logical pixels
    double y = 0;
    // Held buttons (ReportedButton bits); none while the desktop has reported none, which a desktop
    // that cannot see buttons never does.
    std::optional<unsigned> held;
    std::uint64_t serial = 0;  // counts every report, so a reader can tell a new one from the last
};

struct ReportedWindow {
    std::string windowClass;  // empty when no window has the focus
    std::string caption;
};

// What the desktop's own code (a compositor script, a shell extension) last told the program, kept
// for readers on any thread: the samplers read the latest pointer and focused window in their own
// passes, so a report never waits for a reader nor a reader for a report.
class DesktopReports {
public:
    using ShortcutListener = std::function<void(const std::string& key, bool pressed)>;
    using KeyListener = std::function<void(const std::string& key)>;
    using HelloListener = std::function<void(const std::string& who)>;

    std::optional<ReportedPointer> pointer() const;
    // The pointer as pointer() gives it, but with every button pressed since the previous call
    // counted held, so that a click shorter than a reader's pass still shows once (its release
    // shows at the next call). For one reader: the sampler that polls.
    std::optional<ReportedPointer> takePointer();
    ReportedWindow activeWindow() const;

    void reportPointer(double x, double y);
    void reportButtons(unsigned held);
    void reportActiveWindow(std::string windowClass, std::string caption);

    // Listeners are called on the thread that reports (the service's, the main thread); one of
    // each kind, set before the service starts.
    void onShortcut(ShortcutListener listener);
    void onShortcutRefused(KeyListener listener);
    void onHello(HelloListener listener);
    void onGoodbye(HelloListener listener);
    void reportShortcut(const std::string& key, bool pressed) const;
    void reportShortcutRefused(const std::string& key) const;
    void reportHello(const std::string& who) const;
    // The desktop's code is ending (turned off, or its desktop leaving): what it did for the
    // program ends with it.
    void reportGoodbye(const std::string& who) const;

private:
    mutable std::mutex mutex_;
    std::optional<ReportedPointer> pointer_;
    unsigned pressedSinceTaken_ = 0;
    ReportedWindow window_;
    ShortcutListener shortcut_;
    KeyListener refused_;
    HelloListener hello_;
    HelloListener goodbye_;
};

} // namespace glintdeck
