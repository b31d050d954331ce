#include "x11/connection.h"
#include "xvfb.h"

#include <gtest/gtest.h>
#include <thread>

using namespace glintdeck;
using glintdeck::test::Xvfb;

namespace {

// A window id no client made: every request about it fails with BadWindow.
constexpr ::Window kNoWindow = 0x3fffff0;

} // namespace

TEST(X11Connection, NamesTheDisplayItCannotOpen) {
    const auto opened = x11::Connection::open(":9876");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "cannot open X display \":9876\"");
}

TEST(X11Connection, AFailedRequestIsTheTrapsAnswerAndTheNextTrapStartsClean) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    auto opened = x11::Connection::open(server.name().c_str());
    ASSERT_TRUE(opened.ok()) << opened.error();
    const auto connection = opened.takeValue();
    {
        x11::ErrorTrap trap(*connection);
        XMapWindow(connection->display(), kNoWindow);
        EXPECT_EQ(trap.sync(), BadWindow);
    }
    {
        x11::ErrorTrap trap(*connection);
        XMapWindow(connection->display(), connection->root());
        EXPECT_EQ(trap.sync(), 0);
    }
    // Traps on two threads at once: each hears its own connection's errors only.
    auto second = x11::Connection::open(server.name().c_str()).takeValue();
    ASSERT_TRUE(second);
    int heardHere = -1, heardThere = -1;
    x11::ErrorTrap outer(*connection);
    std::thread other([&] {
        x11::ErrorTrap trap(*second);
        XMapWindow(second->display(), second->root());
        heardThere = trap.sync();
    });
    XUnmapWindow(connection->display(), kNoWindow);
    heardHere = outer.sync();
    other.join();
    EXPECT_EQ(heardHere, BadWindow);
    EXPECT_EQ(heardThere, 0);
}

TEST(X11Connection, LosingTheServerIsQuietAndOnlyMarksTheConnectionLost) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    auto opened = x11::Connection::open(server.name().c_str());
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto connection = opened.takeValue();
    EXPECT_FALSE(connection->lost());

    testing::internal::CaptureStderr();
    server.kill();
    // On another thread than the one that opened it: quiet wherever the loss is found.
    std::thread([&] { XSync(connection->display(), x11::kFalse); }).join();
    EXPECT_TRUE(connection->lost());
    connection.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {

int gToolkitHandlerCalls = 0;
// Stands for the toolkit's handler, which would end the process; here it only counts.
int toolkitIoHandler(Display*) {
    ++gToolkitHandlerCalls;
    return 0;
}

} // namespace

TEST(X11Connection, AConnectionOpenedAfterTheToolkitInstalledItsHandlerIsStillQuiet) {
    Xvfb server;
    ASSERT_TRUE(server.running());
    // The program opens a connection before the toolkit connects (the display check), and the
    // samplers open theirs after the toolkit has put its own handler in place.
    auto early = x11::Connection::open(server.name().c_str()).takeValue();
    const XIOErrorHandler before = XSetIOErrorHandler(toolkitIoHandler);
    auto late = x11::Connection::open(server.name().c_str()).takeValue();

    gToolkitHandlerCalls = 0;
    server.kill();
    XSync(late->display(), x11::kFalse);
    EXPECT_TRUE(late->lost());
    XSync(early->display(), x11::kFalse);
    EXPECT_TRUE(early->lost());
    EXPECT_EQ(gToolkitHandlerCalls, 0) << "the toolkit's handler heard of our connections";
    late.reset();
    early.reset();
    XSetIOErrorHandler(before);
}
