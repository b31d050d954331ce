#pragma once

#include "app_context.h"
#include "platform/platform.h"
#include "shell/shell.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace glintdeck::test {

class FakeShell;

// A window that records every request into its shell's record, e.g. "main.setIgnoreCursorEvents(false)".
class FakeWindow : public Window {
public:
    FakeWindow(FakeShell& shell, std::string label) : shell_(shell), label_(std::move(label)) {}
    std::string label() const override { return label_; }
    Status show() override;
    Status hide() override;
    Status focus() override;
    Status returnFocus() override;
    Result<bool> isVisible() override;
    Status setSize(double width, double height) override;
    Status setPosition(double x, double y) override;
    Status setAlwaysOnTop(bool on) override;
    Status setIgnoreCursorEvents(bool ignore) override;
    // A query, not a request: answered without a record (fails under "<label>.devicePixelRatio").
    Result<double> devicePixelRatio() override;

    bool visible = false;
    double pixelRatio = 1.0;

private:
    Status record(const std::string& op);
    FakeShell& shell_;
    std::string label_;
};

// Records every emission and window request in order; tests assert on that record. Operations
// named in `failing` ("main.show", "emit", "tray") fail with the error "<op> failed".
class FakeShell : public Shell {
public:
    FakeShell();  // with the three configured windows and a 1440 × 900 display at scale 1

    FakeWindow& addWindow(const std::string& label);
    void removeWindow(const std::string& label);

    Status emit(const std::string& event, const std::string& payloadJson) override;
    Status emitTo(const std::string& label, const std::string& event, const std::string& payloadJson) override;
    Window* window(const std::string& label) override;
    DisplayQuery primaryDisplay() override;
    std::vector<MonitorInfo> displays() override;             // records "displays()"
    std::vector<std::string> windowLabels() const override;   // no record
    std::vector<std::string> windowsUnderPointer() override;  // `underPointer`, no record
    Window* createWindow(const config::WindowConfig& config, bool shown) override;  // "createWindow(label,page,shown)"
    void destroyWindow(const std::string& label) override;    // "destroyWindow(label)"
    void watchDisplays(std::function<void()> changed) override;
    void runLater(std::chrono::milliseconds delay, std::function<void()> task) override;
    Status buildTray(const TraySpec& request, TrayHandler handler) override;
    Status setTrayItemLabel(const std::string& itemId, const std::string& label) override;
    void requestExit(int status) override;

    // The ordered record ("emit annotation-mode true", "main.focus()", "exit(0)").
    std::vector<std::string> records() const;
    void clearRecords();
    // Payloads of one event, in order of emission.
    std::vector<std::string> emitted(const std::string& event) const;
    // Payloads of one event sent to one window only, in order of emission.
    std::vector<std::string> emittedTo(const std::string& label, const std::string& event) const;
    // Blocks until `count` emissions of `event` exist or the timeout passes; returns what there is.
    std::vector<std::string> waitForEmissions(const std::string& event, size_t count, int timeoutMs) const;

    // From now on, "drawingMode(held)" or "drawingMode(off)" goes into the record before the first
    // record made after the mode changed, so that the mark's place among the window requests shows.
    // The mode must outlive the shell.
    void followDrawingMode(const DrawingMode& mode);

    // A display notification, as the window system would send one.
    void changeDisplays();
    // Moves the fake clock of runLater on, running every task that falls due, in time order.
    void advance(std::chrono::milliseconds by);
    size_t pendingTasks() const;

    DisplayQuery display;
    std::vector<MonitorInfo> monitors;       // what displays() answers
    std::vector<std::string> underPointer;  // what windowsUnderPointer() answers
    std::set<std::string> failing;
    std::optional<TraySpec> tray;
    TrayHandler trayHandler;
    std::optional<int> exitStatus;

    // Used by FakeWindow.
    Status record(const std::string& entry, const std::string& failureKey);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> records_;
    std::vector<std::pair<std::string, std::string>> emissions_;
    std::map<std::string, std::unique_ptr<FakeWindow>> windows_;
    std::vector<std::unique_ptr<FakeWindow>> destroyed_;  // handles stay valid, as the shell's do
    std::vector<std::tuple<std::string, std::string, std::string>> targeted_;
    const DrawingMode* drawingMode_ = nullptr;
    bool drawingModeHeld_ = false;  // as last recorded
    std::function<void()> displaysChanged_;
    std::chrono::milliseconds now_{0};
    std::multimap<std::chrono::milliseconds, std::function<void()>> tasks_;
};

// The program's context as main makes it, for tests: the data folder and the pollers a test names
// (none: the samplers end at once), the null platform's login item (kept in memory) and opener
// (opens nothing), nothing withheld.
struct TestContext {
    explicit TestContext(std::string appDir = {}, PointerSourceFactory makePointer = {},
                         KeyboardSourceFactory makeKeyboard = {});

    std::unique_ptr<Platform> platform;
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<SystemOpener> opener;
    AppContext context;
};

} // namespace glintdeck::test
