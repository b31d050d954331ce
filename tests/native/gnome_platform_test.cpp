#include "dbus/desktop_service.h"
#include "gnome/platform.h"
#include "session_bus.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "x11/xlib.h"

namespace glintdeck {
namespace {

const std::string kStopped = "[oxlen-glintdeck] the overlay stays hidden: the GNOME Shell extension stopped, and "
                             "without it the overlay would take every click from the desktop's own windows\n";

bool settle(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// XWayland as the program sees it under the Shell: an X server whose compositing manager runs
// from the start, and a private session bus where a connection holds the Shell's name.
class GnomeDesktopSide : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xserver.running());
        ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
        xserver.makeDefault();
        compositor = XOpenDisplay(xserver.name().c_str());
        ASSERT_NE(compositor, nullptr);
        const ::Window owner = XCreateSimpleWindow(compositor, DefaultRootWindow(compositor), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(compositor, XInternAtom(compositor, "_NET_WM_CM_S0", x11::kFalse), owner, CurrentTime);
        XSync(compositor, x11::kFalse);
        const QString address = QString::fromStdString(bus.address());
        shellBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "shell"));
        ASSERT_TRUE(shellBus->registerService(QStringLiteral("org.gnome.Shell")));
        platform = createGnomeWaylandPlatform([address] { return QDBusConnection::connectToBus(address, "program"); });
    }
    void TearDown() override {
        platform.reset();
        QDBusConnection::disconnectFromBus("program");
        QDBusConnection::disconnectFromBus("shell");
        if (compositor) XCloseDisplay(compositor);
    }
    bool serviceOnBus() const {
        return shellBus->interface()->isServiceRegistered(QStringLiteral("com.oxlen.glintdeck")).value();
    }
    // As the extension says it, from the Shell's own connection.
    void say(const char* method) const {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("com.oxlen.glintdeck"), kDesktopServicePath,
                                                        kDesktopServiceInterface, QString::fromLatin1(method));
        m << QStringLiteral("gnome-extension");
        shellBus->asyncCall(m);
    }
    std::unique_ptr<OverlayGate> makeGate() {
        auto gate = platform->overlayGate([this](bool mayMap, const std::string& reason) {
            const std::lock_guard<std::mutex> lock(mutex);
            heard.emplace_back(mayMap, reason);
        });
        EXPECT_TRUE(gate.ok()) << gate.error();
        return gate.ok() ? gate.takeValue() : nullptr;
    }
    std::vector<std::pair<bool, std::string>> told() {
        const std::lock_guard<std::mutex> lock(mutex);
        return heard;
    }

    test::Xvfb xserver;
    test::SessionBus bus;
    Display* compositor = nullptr;
    std::unique_ptr<QDBusConnection> shellBus;
    std::unique_ptr<Platform> platform;
    std::mutex mutex;
    std::vector<std::pair<bool, std::string>> heard;
};

// The service takes the bus only at start; from then on the extension's greeting opens the gate and
// its farewell closes it again, each said once; after stop nothing it says reaches the gate.
TEST_F(GnomeDesktopSide, TheServiceComesUpAtStartAndTheExtensionOpensAndClosesTheGate) {
    std::unique_ptr<OverlayGate> gate = makeGate();
    ASSERT_TRUE(gate);
    auto shortcuts = platform->globalShortcuts([](const Shortcut&, ShortcutState) {});
    ASSERT_TRUE(shortcuts.ok());
    QCoreApplication::processEvents();
    EXPECT_FALSE(serviceOnBus()) << "a factory put the service on the bus";
    EXPECT_FALSE(gate->mayMap()) << "a compositor runs, but the extension has not greeted the program";

    ASSERT_TRUE(platform->start().ok());
    EXPECT_TRUE(serviceOnBus());
    testing::internal::CaptureStderr();
    say("Hello");
    const bool opened = settle([&] { return gate->mayMap(); });
    say("Goodbye");
    const bool closed = settle([&] { return !gate->mayMap(); });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(closed);
    EXPECT_EQ(log, "[oxlen-glintdeck] the GNOME Shell extension is connected\n" + kStopped);
    EXPECT_EQ(told(), (std::vector<std::pair<bool, std::string>>{{true, ""}, {false, ""}}))
        << "the platform says why itself";

    platform->stop();
    say("Hello");
    settle([] { return false; }, 200);
    EXPECT_FALSE(gate->mayMap()) << "a greeting after stop reached the gate";
}

// Without its service the Shell holds no hotkeys for the program: start-up ends, in these words.
TEST_F(GnomeDesktopSide, AStartWhoseBusNameIsTakenEndsStartUp) {
    ASSERT_TRUE(shellBus->registerService(QStringLiteral("com.oxlen.glintdeck")));
    std::unique_ptr<OverlayGate> gate = makeGate();
    ASSERT_TRUE(platform->globalShortcuts([](const Shortcut&, ShortcutState) {}).ok()) << "the factory asks nothing";
    const Status started = platform->start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "global shortcuts: the bus name com.oxlen.glintdeck is held by another program");
}

} // namespace
} // namespace glintdeck
