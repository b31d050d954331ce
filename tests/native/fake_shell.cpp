#include "fake_shell.h"

#include <chrono>

namespace glintdeck::test {

namespace {
// std::to_string writes six decimals, so 640.5 arrives as "640.500000" and leaves as "640.5". For
// 360 the zeros go first, then the bare point. The point also stops the trimming, which keeps the
// zeros of a whole number such as 100.
std::string num(double v) {
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
const char* yesno(bool b) { return b ? "true" : "false"; }
} // namespace

Status FakeWindow::record(const std::string& op) {
    // The failure key is the operation without its arguments: "setSize(10,20)" on main is recorded
    // in full but fails under "main.setSize".
    const auto paren = op.find('(');
    return shell_.record(label_ + "." + op, label_ + "." + op.substr(0, paren));
}

Status FakeWindow::show() {
    Status s = record("show()");
    if (s) visible = true;
    return s;
}
Status FakeWindow::hide() {
    Status s = record("hide()");
    if (s) visible = false;
    return s;
}
Status FakeWindow::focus() { return record("focus()"); }
Status FakeWindow::returnFocus() { return record("returnFocus()"); }
Result<bool> FakeWindow::isVisible() {
    Status s = record("isVisible()");
    if (!s) return Result<bool>::failure(s.error());
    return Result<bool>::value(visible);
}
Status FakeWindow::setSize(double w, double h) { return record("setSize(" + num(w) + "," + num(h) + ")"); }
Status FakeWindow::setPosition(double x, double y) { return record("setPosition(" + num(x) + "," + num(y) + ")"); }
Status FakeWindow::setAlwaysOnTop(bool on) { return record(std::string("setAlwaysOnTop(") + yesno(on) + ")"); }
Status FakeWindow::setIgnoreCursorEvents(bool ignore) {
    return record(std::string("setIgnoreCursorEvents(") + yesno(ignore) + ")");
}

Result<double> FakeWindow::devicePixelRatio() {
    if (shell_.failing.count(label_ + ".devicePixelRatio")) return Result<double>::failure(label_ + ".devicePixelRatio failed");
    return Result<double>::value(pixelRatio);
}

FakeShell::FakeShell() {
    display = DisplayQuery::found(DisplayInfo{0, 0, 1440, 900, 1.0});
    // Only main starts visible, so the first visibility toggle in a test hides it.
    addWindow("main").visible = true;
    addWindow("settings");
    addWindow("onboarding");
}

FakeWindow& FakeShell::addWindow(const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A label already in use gets a fresh window and the old one is freed, so pointers to the old
    // one must not be used afterwards.
    auto& slot = windows_[label];
    slot = std::make_unique<FakeWindow>(*this, label);
    return *slot;
}

void FakeShell::removeWindow(const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Frees the window at once, unlike destroyWindow, which keeps the object.
    windows_.erase(label);
}

Status FakeShell::record(const std::string& entry, const std::string& failureKey) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The mode is compared only when something is recorded, so its mark lands just before that
    // entry. A mode that changes and changes back between two records leaves no mark.
    if (drawingMode_ && drawingMode_->held() != drawingModeHeld_) {
        drawingModeHeld_ = !drawingModeHeld_;
        records_.push_back(drawingModeHeld_ ? "drawingMode(held)" : "drawingMode(off)");
    }
    records_.push_back(entry);
    // Wakes waitForEmissions, which checks its count again. This is why emit stores the emission
    // before it calls record.
    changed_.notify_all();
    if (failing.count(failureKey)) return Status::failure(failureKey + " failed");
    return Status::success();
}

// The emission is stored before the outcome is known, so emitted() also lists payloads whose emit
// failed. The inner block ends the lock that record takes again.
Status FakeShell::emit(const std::string& event, const std::string& payloadJson) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        emissions_.emplace_back(event, payloadJson);
    }
    return record("emit " + event + " " + payloadJson, "emit");
}

Status FakeShell::emitTo(const std::string& label, const std::string& event, const std::string& payloadJson) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        targeted_.emplace_back(label, event, payloadJson);
    }
    // Shares the failure key "emit" with emit, so one name in `failing` makes both fail.
    return record("emitTo " + label + " " + event + " " + payloadJson, "emit");
}

std::vector<MonitorInfo> FakeShell::displays() {
    record("displays()", "displays");
    if (failing.count("displays")) return {};
    return monitors;
}

std::vector<std::string> FakeShell::windowLabels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    // The map is sorted by label, so the three initial windows come out as main, onboarding,
    // settings, whatever the order they were added in.
    for (const auto& [label, window] : windows_) out.push_back(label);
    return out;
}

std::vector<std::string> FakeShell::windowsUnderPointer() { return underPointer; }

Window* FakeShell::createWindow(const config::WindowConfig& config, bool shown) {
    const std::string label = config.label;
    const Status s = record("createWindow(" + label + "," + config.page + "," + (shown ? "shown" : "hidden") + ")",
                            "createWindow");
    // A label in use is refused here, because addWindow would replace the existing window. The
    // attempt stays in the record either way.
    if (!s || window(label)) return nullptr;
    FakeWindow& made = addWindow(label);
    made.visible = shown;
    return &made;
}

void FakeShell::destroyWindow(const std::string& label) {
    // The status is dropped: naming "destroyWindow" in `failing` does not keep the window, and an
    // unknown label is recorded too.
    record("destroyWindow(" + label + ")", "destroyWindow");
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    destroyed_.push_back(std::move(it->second));
    windows_.erase(it);
}

Window* FakeShell::window(const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

DisplayQuery FakeShell::primaryDisplay() {
    record("primaryDisplay()", "primaryDisplay");
    return display;
}

void FakeShell::watchDisplays(std::function<void()> changed) { displaysChanged_ = std::move(changed); }

void FakeShell::runLater(std::chrono::milliseconds delay, std::function<void()> task) {
    // Tasks due at the same moment run in the order they were added, as a multimap keeps equal
    // keys in insertion order.
    tasks_.emplace(now_ + delay, std::move(task));
}

void FakeShell::changeDisplays() {
    if (displaysChanged_) displaysChanged_();
}

void FakeShell::advance(std::chrono::milliseconds by) {
    const auto until = now_ + by;
    while (!tasks_.empty() && tasks_.begin()->first <= until) {
        auto due = tasks_.begin();
        // The clock stands at the task's own due time while it runs, so a task that calls runLater
        // counts from there. One that repeats every 30 ms runs at 30, 60 and 90 within a single
        // advance of 100 from zero.
        now_ = due->first;
        std::function<void()> task = std::move(due->second);
        // Taken out before it runs, so the task may add others and pendingTasks no longer counts
        // it.
        tasks_.erase(due);
        task();
    }
    now_ = until;
}

size_t FakeShell::pendingTasks() const { return tasks_.size(); }

void FakeShell::followDrawingMode(const DrawingMode& mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    drawingMode_ = &mode;
    // The present state is the starting point, so a mode already held is not marked until it
    // changes.
    drawingModeHeld_ = mode.held();
}

Status FakeShell::buildTray(const TraySpec& request, TrayHandler handler) {
    Status s = record("buildTray(" + request.id + ")", "tray");
    if (s) {
        tray = request;
        trayHandler = std::move(handler);
    }
    return s;
}

Status FakeShell::setTrayItemLabel(const std::string& itemId, const std::string& label) {
    Status s = record("setTrayItemLabel(" + itemId + ", " + label + ")", "tray");
    // With no tray built there is no item to look for, and the recorded request counts as a
    // success.
    if (!s || !tray) return s;
    for (TrayMenuItem& item : tray->menu)
        if (item.id == itemId) {
            item.label = label;
            return s;
        }
    return Status::failure("no tray item " + itemId);
}

void FakeShell::requestExit(int status) {
    record("exit(" + std::to_string(status) + ")", "exit");
    exitStatus = status;
}

std::vector<std::string> FakeShell::records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

void FakeShell::clearRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The last recorded drawing mode is kept, so a mode still held is not marked again after
    // clearing.
    records_.clear();
    emissions_.clear();
    targeted_.clear();
}

std::vector<std::string> FakeShell::emittedTo(const std::string& label, const std::string& event) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [to, name, payload] : targeted_)
        if (to == label && name == event) out.push_back(payload);
    return out;
}

std::vector<std::string> FakeShell::emitted(const std::string& event) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [name, payload] : emissions_)
        if (name == event) out.push_back(payload);
    return out;
}

std::vector<std::string> FakeShell::waitForEmissions(const std::string& event, size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    auto have = [&] {
        size_t n = 0;
        for (const auto& e : emissions_) n += e.first == event;
        return n >= count;
    };
    // The mutex is released during the wait, so other threads can emit. After a timeout the result
    // may be shorter than `count`, and it may be longer if more have arrived.
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), have);
    std::vector<std::string> out;
    for (const auto& [name, payload] : emissions_)
        if (name == event) out.push_back(payload);
    return out;
}

// Members are built in the order they are declared: the platform first, since it makes the login
// item and opener, then the context that is given both. They are destroyed in reverse, the context
// first.
TestContext::TestContext(std::string appDir, PointerSourceFactory makePointer, KeyboardSourceFactory makeKeyboard)
    : platform(createNullPlatform()), loginItem(platform->loginItem({config::kProductName, "/usr/bin/oxlen-glintdeck"})),
      opener(platform->systemOpener()),
      context(std::move(appDir), *loginItem, *opener, std::move(makePointer), std::move(makeKeyboard)) {}

} // namespace glintdeck::test
