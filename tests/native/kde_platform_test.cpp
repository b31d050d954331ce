#include "dbus/desktop_service.h"
#include "kde/kglobalaccel_shortcuts.h"
#include "kde/kwin_script.h"
#include "kde/platform.h"
#include "kde/reported_input.h"
#include "session_bus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <Qt>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace glintdeck {
namespace {

TEST(KdeEavesdropSetting, OnlyAllKeysInTheXwaylandGroupCount) {
    const struct {
        const char* kwinrc;
        bool all;
    } cases[] = {
        {"", false},
        {"[Xwayland]\nXwaylandEavesdrops=All\n", true},
        {"[Compositing]\nBackend=OpenGL\n\n[Xwayland]\r\nXwaylandEavesdrops = All \r\n", true},
        {"[Xwayland]\nXwaylandEavesdrops=Combinations\n", false},
        {"[Xwayland]\nXwaylandEavesdrops=Modifiers\n", false},
        {"[Xwayland]\nXwaylandEavesdrops=None\n", false},
        // The key of another group, or the value for another key, says nothing.
        {"[Windows]\nXwaylandEavesdrops=All\n", false},
        {"[Xwayland]\nScale=1\nXwaylandEavesdropsMouse=All\n", false},
        // The last line of the key wins, as KDE's config reader has it.
        {"[Xwayland]\nXwaylandEavesdrops=All\nXwaylandEavesdrops=None\n", false},
        {"[Xwayland]\nXwaylandEavesdrops=all\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(kwinLetsXwaylandHearAllKeys(c.kwinrc), c.all) << c.kwinrc;
}

// Stands for the X11 pointer source over XWayland: its readings in turn, then none (gone).
class ScriptedPointer final : public PointerSource {
public:
    explicit ScriptedPointer(std::deque<PointerReading> readings) : readings_(std::move(readings)) {}
    std::optional<PointerReading> read() override {
        if (readings_.empty()) return std::nullopt;
        PointerReading r = readings_.front();
        readings_.pop_front();
        return r;
    }

private:
    std::deque<PointerReading> readings_;
};

PointerReading x11Reading(bool left, bool right, bool middle) {
    PointerReading r;
    // XWayland's idea of the pointer is stale over native windows: never the one used.
    r.x = 1;
    r.y = 2;
    r.left = left;
    r.right = right;
    r.middle = middle;
    return r;
}

// The position is always the script's; the buttons are XWayland's (over X11 windows it hears
// them), and up without it or once it has gone away.
TEST(KdeReportedPointer, PositionFromTheScriptButtonsFromXwaylandWhereItHearsThem) {
    auto reports = std::make_shared<DesktopReports>();
    reports->reportPointer(640.5, 360);

    const std::unique_ptr<PointerSource> deaf = createReportedPointerSource(reports, nullptr);
    std::optional<PointerReading> r = deaf->read();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->logical);
    EXPECT_EQ(r->x, 640.5);
    EXPECT_FALSE(r->left || r->right || r->middle);

    const std::unique_ptr<PointerSource> hearing = createReportedPointerSource(
        reports, std::make_unique<ScriptedPointer>(std::deque<PointerReading>{
                     x11Reading(true, false, false), x11Reading(false, true, true), x11Reading(false, false, false)}));
    r = hearing->read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x, 640.5);
    EXPECT_EQ(r->y, 360);
    EXPECT_TRUE(r->logical);
    EXPECT_TRUE(r->left);
    EXPECT_FALSE(r->right || r->middle);

    reports->reportPointer(100, 200);
    r = hearing->read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x, 100);
    EXPECT_EQ(r->y, 200);
    EXPECT_FALSE(r->left);
    EXPECT_TRUE(r->right && r->middle);

    r = hearing->read();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->left || r->right || r->middle);

    // XWayland gone: the pointer goes on, buttons up, and the sampler is not ended.
    for (int i = 0; i < 2; ++i) {
        r = hearing->read();
        ASSERT_TRUE(r) << "reading " << i << " after XWayland went away";
        EXPECT_EQ(r->x, 100);
        EXPECT_FALSE(r->left || r->right || r->middle);
    }
}

TEST(KdeShortcutKeys, CombinationsBecomeQtKeyCodesWithModifierBits) {
    const struct {
        Shortcut shortcut;
        int code;
    } cases[] = {
        {{"F1", ModNone}, Qt::Key_F1},
        {{"F12", ModNone}, Qt::Key_F12},
        {{"S", ModControl | ModAlt}, (Qt::ControlModifier | Qt::AltModifier | Qt::Key_S).toCombined()},
        {{"7", ModShift | ModSuper}, (Qt::ShiftModifier | Qt::MetaModifier | Qt::Key_7).toCombined()},
        {{"PageDown", ModNone}, Qt::Key_PageDown},
        {{"Enter", ModControl}, (Qt::ControlModifier | Qt::Key_Return).toCombined()},
        {{"Period", ModNone}, Qt::Key_Period},
        {{"F13", ModNone}, 0},
        {{"Escape", ModNone}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(kglobalaccelKeyCode(c.shortcut), c.code) << c.shortcut.key;
}


bool settle(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// KWin's scripting interface as the platform uses it, writing down each call. It answers on a
// thread of its own: the platform calls KWin blocking, from the thread that would otherwise have
// to answer.
class FakeKWinScripting final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString method = message.member();
        const QVariantList args = message.arguments();
        QVariantList answer;
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(method.toStdString());
        if (method == QLatin1String("isScriptLoaded")) {
            answer << loaded_;
        } else if (method == QLatin1String("loadScript") && args.size() == 2) {
            QFile file(args[0].toString());
            loadedText_ = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            loaded_ = true;
            answer << 1;
        } else if (method == QLatin1String("unloadScript")) {
            answer << loaded_;
            loaded_ = false;
        }
        connection.send(message.createReply(answer));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    int count(const std::string& method) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count(calls_.begin(), calls_.end(), method));
    }
    bool loaded() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return loaded_;
    }
    QByteArray loadedText() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return loadedText_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    bool loaded_ = false;
    QByteArray loadedText_;
};

void (*terminationHandler())(int) {
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    return now.sa_handler;
}

// A private session bus with KWin on it (its name and its scripting object), and the platform
// made on a connection of its own there.
class KdeDesktopSide : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
        const QString address = QString::fromStdString(bus.address());
        kwinBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "kwin"));
        ASSERT_TRUE(kwinBus->registerService(QStringLiteral("org.kde.KWin")));
        kwinThread.start();
        kwin.moveToThread(&kwinThread);
        ASSERT_TRUE(kwinBus->registerVirtualObject(QStringLiteral("/Scripting"), &kwin));
        platform = makePlatform(std::chrono::seconds(10));
    }
    std::unique_ptr<Platform> makePlatform(std::chrono::milliseconds helloWithin) const {
        const QString address = QString::fromStdString(bus.address());
        return createKdeWaylandPlatform([address] { return QDBusConnection::connectToBus(address, "program"); },
                                        helloWithin);
    }
    void TearDown() override {
        platform.reset();
        kwinBus->unregisterObject(QStringLiteral("/Scripting"));
        kwinThread.quit();
        kwinThread.wait();
        QDBusConnection::disconnectFromBus("program");
        QDBusConnection::disconnectFromBus("kwin");
    }
    bool serviceOnBus() const {
        return kwinBus->interface()->isServiceRegistered(QStringLiteral("com.oxlen.glintdeck")).value();
    }
    // As the KWin script greets the program, from KWin's own connection.
    void hello() const {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("com.oxlen.glintdeck"), kDesktopServicePath,
                                                        kDesktopServiceInterface, QStringLiteral("Hello"));
        m << QStringLiteral("kwin-script");
        kwinBus->asyncCall(m);
    }

    test::SessionBus bus;
    std::unique_ptr<QDBusConnection> kwinBus;
    QThread kwinThread;
    FakeKWinScripting kwin;
    std::unique_ptr<Platform> platform;
    std::vector<std::pair<bool, std::string>> gateHeard;
};

// The factories only make objects: the service, the script and the handling of termination
// requests all wait for start(), and stop() takes out of KWin what start() put in.
TEST_F(KdeDesktopSide, ComesUpAtStartOnlyAndStopTakesTheScriptOut) {
    void (*before)(int) = terminationHandler();
    auto gate = platform->overlayGate(
        [this](bool mayMap, const std::string& reason) { gateHeard.emplace_back(mayMap, reason); });
    ASSERT_TRUE(gate.ok());
    auto shortcuts = platform->globalShortcuts([](const Shortcut&, ShortcutState) {});
    ASSERT_TRUE(shortcuts.ok());
    QCoreApplication::processEvents();
    EXPECT_FALSE(serviceOnBus()) << "a factory put the service on the bus";
    EXPECT_EQ(kwin.count("loadScript"), 0) << "a factory loaded the script";
    EXPECT_EQ(terminationHandler(), before) << "a factory took the termination requests";
    EXPECT_FALSE(gate.value()->mayMap()) << "no script runs yet";

    ASSERT_TRUE(platform->start().ok());
    EXPECT_TRUE(serviceOnBus());
    EXPECT_EQ(kwin.count("loadScript"), 1);
    EXPECT_EQ(kwin.count("start"), 1) << "KWin is told to run what it loaded";
    EXPECT_EQ(kwin.loadedText(), KWinScript::text()) << "KWin reads the program's own script";
    EXPECT_NE(terminationHandler(), before) << "a termination request now ends the loop, for stop() to run";
    EXPECT_FALSE(gate.value()->mayMap()) << "loaded is not running: the gate waits for the script's greeting";

    hello();
    ASSERT_TRUE(settle([&] { return gate.value()->mayMap(); }));
    EXPECT_EQ(gateHeard, (std::vector<std::pair<bool, std::string>>{{true, ""}}));

    EXPECT_EQ(kwin.count("unloadScript"), 0);
    platform->stop();
    EXPECT_EQ(kwin.count("unloadScript"), 1);
    EXPECT_FALSE(kwin.loaded()) << "KWin keeps no script of a program that ended";
    EXPECT_EQ(terminationHandler(), before) << "stop() gives the termination requests back";
}

// The wait for the greeting runs from start(), before the windows are made: a first start that
// keeps the program's thread busy past it (a cold web engine) hears the greeting only then. The
// script runs, so the overlay shows; the log said it was hidden, and says it shows.
TEST_F(KdeDesktopSide, AGreetingAfterTheWaitStillOpensTheGate) {
    platform.reset();
    platform = makePlatform(std::chrono::milliseconds(50));
    auto gate = platform->overlayGate(
        [this](bool mayMap, const std::string& reason) { gateHeard.emplace_back(mayMap, reason); });
    ASSERT_TRUE(gate.ok());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(platform->start().ok());
    QThread::msleep(200);
    settle([] { return false; }, 100);
    hello();
    const bool opened = settle([&] { return gate.value()->mayMap(); });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened) << "a late greeting was ignored: " << log;
    EXPECT_EQ(gateHeard, (std::vector<std::pair<bool, std::string>>{{true, ""}}));
    EXPECT_NE(log.find("the overlay stays hidden: the KWin script did not start, so nothing would keep it above "
                       "the other windows\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("the KWin script answered late: the overlay shows"), std::string::npos) << log;
    platform->stop();
}

// Start says nothing fails: without KWin's scripting the overlay stays hidden, and the log says why.
TEST_F(KdeDesktopSide, AScriptKWinCannotLoadKeepsTheGateClosedWithoutEndingStartUp) {
    kwinBus->unregisterObject(QStringLiteral("/Scripting"));
    auto gate = platform->overlayGate(
        [this](bool mayMap, const std::string& reason) { gateHeard.emplace_back(mayMap, reason); });
    ASSERT_TRUE(gate.ok());
    testing::internal::CaptureStderr();
    const Status started = platform->start();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(started.ok()) << started.error();
    EXPECT_NE(log.find("the overlay stays hidden: KWin's scripting cannot be reached: "), std::string::npos) << log;
    EXPECT_NE(log.find(", so nothing would keep it above the other windows"), std::string::npos) << log;
    hello();
    settle([] { return false; }, 200);
    EXPECT_FALSE(gate.value()->mayMap()) << "a greeting after the failure opens nothing";
    EXPECT_TRUE(gateHeard.empty());
    platform->stop();
}

} // namespace
} // namespace glintdeck
