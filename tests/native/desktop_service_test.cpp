#include "dbus/desktop_service.h"
#include "session_bus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

namespace glintdeck {
namespace {

const QString kName = QStringLiteral("com.oxlen.glintdeck");
// The bus name the desktop's own process holds, as org.gnome.Shell or org.kde.KWin.
const QString kDesktopName = QStringLiteral("org.example.Desktop");

// Pumps this thread's event loop until the condition holds or the time is up. The condition is
// evaluated once more for the result, so false means a timeout.
bool settle(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The program's service on a private bus, and a second connection that plays the desktop's code.
class DesktopServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
        const QString address = QString::fromStdString(bus.address());
        programBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "program"));
        desktopBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "desktop"));
        otherBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "other"));
        ASSERT_TRUE(desktopBus->registerService(kDesktopName));
        service = std::make_unique<DesktopService>(reports, *programBus, kName, kDesktopName);
    }
    void TearDown() override {
        service.reset();
        QDBusConnection::disconnectFromBus("program");
        QDBusConnection::disconnectFromBus("desktop");
        QDBusConnection::disconnectFromBus("other");
    }
    // Calls the way the desktop's code does, without waiting: the service answers on this same
    // thread, so a blocking call (or a proxy that introspects first) would wait for itself.
    QDBusPendingCall call(const QString& method, const QVariantList& args = {}) const {
        return callFrom(*desktopBus, method, args);
    }
    static QDBusPendingCall callFrom(QDBusConnection& from, const QString& method, const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(kName, kDesktopServicePath, kDesktopServiceInterface, method);
        m.setArguments(args);
        return from.asyncCall(m);
    }
    template <typename T>
    T answer(const QString& method) const {
        QDBusPendingReply<T> reply = call(method);
        settle([&] { return reply.isFinished(); });
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        return reply.value();
    }

    test::SessionBus bus;
    std::shared_ptr<DesktopReports> reports = std::make_shared<DesktopReports>();
    std::unique_ptr<QDBusConnection> programBus;
    std::unique_ptr<QDBusConnection> desktopBus;
    std::unique_ptr<QDBusConnection> otherBus;  // another process of the same user
    std::unique_ptr<DesktopService> service;
};

TEST_F(DesktopServiceTest, KeepsTheLatestPointerButtonsAndWindowTheDesktopReported) {
    ASSERT_TRUE(service->start().ok());
    EXPECT_FALSE(reports->pointer().has_value());
    call("Pointer", {10.5, 20.0});
    call("Pointer", {700.25, 450.0});
    ASSERT_TRUE(settle([&] { return reports->pointer() && reports->pointer()->serial == 2; }));
    EXPECT_DOUBLE_EQ(reports->pointer()->x, 700.25);
    EXPECT_DOUBLE_EQ(reports->pointer()->y, 450.0);
    // KWin's scripts send whole coordinates as two integers, to the method that takes them; each
    // method has the one signature of the interface file.
    QDBusPendingCall whole = call("PointerPixel", {int(719), int(449)});
    QDBusPendingCall mistyped = call("Pointer", {int(1), int(2)});
    ASSERT_TRUE(settle([&] { return whole.isFinished() && mistyped.isFinished(); }));
    EXPECT_FALSE(whole.isError()) << whole.error().message().toStdString();
    EXPECT_EQ(mistyped.error().type(), QDBusError::UnknownMethod) << mistyped.error().message().toStdString();
    ASSERT_TRUE(settle([&] { return reports->pointer()->serial == 3; }));
    EXPECT_DOUBLE_EQ(reports->pointer()->x, 719);
    EXPECT_DOUBLE_EQ(reports->pointer()->y, 449);
    call("Pointer", {700.25, 450.0});
    ASSERT_TRUE(settle([&] { return reports->pointer()->serial == 4; }));
    // A desktop that never reports buttons leaves them unknown, not "none held".
    EXPECT_FALSE(reports->pointer()->held.has_value());

    // Bits beyond the three buttons are the desktop's own business.
    call("Buttons", {uint(ReportedLeft | ReportedMiddle | 0x100)});
    ASSERT_TRUE(settle([&] { return reports->pointer()->serial == 5; }));
    EXPECT_EQ(reports->pointer()->held, std::optional<unsigned>(ReportedLeft | ReportedMiddle));
    EXPECT_DOUBLE_EQ(reports->pointer()->x, 700.25) << "a button change keeps the place";

    call("ActiveWindow", {QString("Pinentry-gtk"), QString("Passphrase")});
    ASSERT_TRUE(settle([&] { return reports->activeWindow().windowClass == "Pinentry-gtk"; }));
    EXPECT_EQ(reports->activeWindow().caption, "Passphrase");
}

TEST_F(DesktopServiceTest, PassesOnlyTheKeysItAskedForAndAnnouncesChanges) {
    std::vector<std::pair<std::string, bool>> heard;
    std::vector<std::string> refused;
    std::vector<std::string> hello;
    reports->onShortcut([&](const std::string& key, bool pressed) { heard.emplace_back(key, pressed); });
    reports->onShortcutRefused([&](const std::string& key) { refused.push_back(key); });
    reports->onHello([&](const std::string& who) { hello.push_back(who); });
    ASSERT_TRUE(service->start().ok());
    int changes = 0;
    QObject::connect(service.get(), &DesktopService::ShortcutsChanged, [&] { ++changes; });
    service->setShortcuts({"F1", "Ctrl+Alt+S"});
    service->setShortcuts({"F1", "Ctrl+Alt+S"});
    // Read without pumping, because the signal runs the lambda inside the setShortcuts call
    // itself.
    EXPECT_EQ(changes, 1) << "an unchanged list is not announced again";

    EXPECT_EQ(answer<QStringList>("Shortcuts"), QStringList({"F1", "Ctrl+Alt+S"}));

    call("Hello", {QString("kwin-script")});
    call("ShortcutEvent", {QString("Ctrl+Alt+S"), true});
    call("ShortcutEvent", {QString("F5"), true});  // not asked for: ignored
    call("ShortcutRefused", {QString("F1")});
    call("ShortcutEvent", {QString("Ctrl+Alt+S"), false});
    // The bus keeps the order of messages from one sender to one receiver. Once the release, sent
    // last, has been heard, the hello, the refusal and the unwanted F5 have been handled too, so
    // the checks below need no waits of their own.
    ASSERT_TRUE(settle([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"Ctrl+Alt+S", true}, {"Ctrl+Alt+S", false}}));
    EXPECT_EQ(refused, std::vector<std::string>{"F1"});
    EXPECT_EQ(hello, std::vector<std::string>{"kwin-script"});

    int takes = 0;
    QObject::connect(service.get(), &DesktopService::OverlayTakesInputChanged, [&] { ++takes; });
    service->setOverlayTakesInput(true);
    service->setOverlayTakesInput(true);
    EXPECT_TRUE(answer<bool>("OverlayTakesInput"));
    // Setting true twice is one change, so one signal.
    EXPECT_EQ(takes, 1);
}

// Every report, each from a process that is not the desktop: refused, and nothing heard. Then the
// desktop starts again under another connection, which is heard from then on, and the old one not.
TEST_F(DesktopServiceTest, TakesReportsOnlyFromTheConnectionThatOwnsTheDesktopsName) {
    std::vector<std::pair<std::string, bool>> heard;
    std::vector<std::string> others;
    reports->onShortcut([&](const std::string& key, bool pressed) { heard.emplace_back(key, pressed); });
    reports->onShortcutRefused([&](const std::string& key) { others.push_back("refused " + key); });
    reports->onHello([&](const std::string& who) { others.push_back("hello " + who); });
    reports->onGoodbye([&](const std::string& who) { others.push_back("goodbye " + who); });
    ASSERT_TRUE(service->start().ok());
    service->setShortcuts({"F1", "F2"});

    const std::vector<std::pair<QString, QVariantList>> forged = {
        {"ShortcutEvent", {QString("F2"), true}},
        {"ShortcutRefused", {QString("F1")}},
        {"Hello", {QString("gnome-extension")}},
        {"Goodbye", {QString("gnome-extension")}},
        {"Pointer", {1.0, 2.0}},
        {"PointerPixel", {int(3), int(4)}},
        {"Buttons", {uint(ReportedLeft)}},
        {"ActiveWindow", {QString("Terminal"), QString("not a prompt")}},
    };
    for (const auto& [method, args] : forged) {
        SCOPED_TRACE(method.toStdString());
        QDBusPendingCall reply = callFrom(*otherBus, method, args);
        ASSERT_TRUE(settle([&] { return reply.isFinished(); }));
        EXPECT_TRUE(reply.isError());
        EXPECT_EQ(reply.error().type(), QDBusError::AccessDenied);
    }
    // What anyone may ask is still answered.
    QDBusPendingReply<QStringList> keys = callFrom(*otherBus, "Shortcuts");
    ASSERT_TRUE(settle([&] { return keys.isFinished(); }));
    EXPECT_EQ(keys.value(), QStringList({"F1", "F2"}));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(others.empty());
    EXPECT_FALSE(reports->pointer().has_value());
    EXPECT_EQ(reports->activeWindow().windowClass, "");

    // The desktop's process gives up its name and a new one takes it, as when the desktop restarts.
    ASSERT_TRUE(desktopBus->unregisterService(kDesktopName));
    ASSERT_TRUE(otherBus->registerService(kDesktopName));
    callFrom(*otherBus, "ShortcutEvent", {QString("F2"), true});
    call("ShortcutEvent", {QString("F1"), true});
    callFrom(*otherBus, "ShortcutEvent", {QString("F2"), false});
    ASSERT_TRUE(settle([&] { return heard.size() == 2; }));
    QDBusPendingCall last = call("Pointer", {5.0, 6.0});
    ASSERT_TRUE(settle([&] { return last.isFinished(); }));
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"F2", true}, {"F2", false}}));
    EXPECT_FALSE(reports->pointer().has_value()) << "the desktop's old connection is heard no more";
}

// A desktop that is not running yet when the program starts is heard once it takes its name.
TEST_F(DesktopServiceTest, HearsADesktopThatTakesItsNameAfterTheStart) {
    ASSERT_TRUE(desktopBus->unregisterService(kDesktopName));
    ASSERT_TRUE(service->start().ok());
    QDBusPendingCall early = call("Pointer", {1.0, 1.0});
    ASSERT_TRUE(settle([&] { return early.isFinished(); }));
    EXPECT_TRUE(early.isError());
    ASSERT_TRUE(desktopBus->registerService(kDesktopName));
    call("Pointer", {7.0, 8.0});
    ASSERT_TRUE(settle([&] { return reports->pointer().has_value(); }));
    EXPECT_DOUBLE_EQ(reports->pointer()->x, 7.0);
}

TEST_F(DesktopServiceTest, RefusesANameAnotherProgramHolds) {
    // The bus grants a name to a connection, not to a process, so the second connection counts as
    // another program here.
    ASSERT_TRUE(desktopBus->registerService(kName));
    const Status started = service->start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "the bus name com.oxlen.glintdeck is held by another program");
}

TEST(DesktopServiceWithoutBus, SaysThereIsNoBus) {
    DesktopService service(std::make_shared<DesktopReports>(),
                           QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "nowhere"),
                           kName, kDesktopName);
    const Status started = service.start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().rfind("no session bus to reach the desktop on: ", 0), 0u) << started.error();
    QDBusConnection::disconnectFromBus("nowhere");
}

} // namespace
} // namespace glintdeck
