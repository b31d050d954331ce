#pragma once

#include "shell/shell.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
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
    Window* window(const std::string& label) override;
    DisplayQuery primaryDisplay() override;
    void watchDisplays(std::function<void()> changed) override;
    void runLater(std::chrono::milliseconds delay, std::function<void()> task) override;
    void setState(const std::string& name, const std::string& value) override;
    std::optional<std::string> state(const std::string& name) const override;
    Status buildTray(const TraySpec& request, TrayHandler handler) override;
    void requestExit(int status) override;

    // The ordered record ("emit annotation-mode true", "main.focus()", "exit(0)").
    std::vector<std::string> records() const;
    void clearRecords();
    // Payloads of one event, in order of emission.
    std::vector<std::string> emitted(const std::string& event) const;
    // Blocks until `count` emissions of `event` exist or the timeout passes; returns what there is.
    std::vector<std::string> waitForEmissions(const std::string& event, size_t count, int timeoutMs) const;

    // A display notification, as the window system would send one.
    void changeDisplays();
    // Moves the fake clock of runLater on, running every task that falls due, in time order.
    void advance(std::chrono::milliseconds by);
    size_t pendingTasks() const;

    DisplayQuery display;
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
    std::map<std::string, std::string> state_;
    std::function<void()> displaysChanged_;
    std::chrono::milliseconds now_{0};
    std::multimap<std::chrono::milliseconds, std::function<void()>> tasks_;
};

} // namespace glintdeck::test
