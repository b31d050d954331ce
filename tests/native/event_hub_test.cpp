#include "shell/event_hub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace glintdeck;

namespace {

void pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(EventHub, EventsFromOtherThreadsArriveOnTheMainThreadInOrderOnlyWhereListened) {
    EventHub hub;
    struct Heard {
        QString event, payload;
        bool onMain;
    };
    std::vector<Heard> overlay, settings;
    const int overlaySink = hub.addSink([&](const QString& e, const QString& p) {
        overlay.push_back({e, p, QThread::currentThread() == qApp->thread()});
    });
    const int settingsSink = hub.addSink([&](const QString& e, const QString& p) {
        settings.push_back({e, p, QThread::currentThread() == qApp->thread()});
    });
    hub.subscribe(overlaySink, "mouse-update");
    hub.subscribe(settingsSink, "something-else");

    std::thread sampler([&] {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(hub.emitEvent("mouse-update", "{\"n\":" + std::to_string(i) + "}").ok());
    });
    sampler.join();
    pumpUntil([&] { return overlay.size() == 100; });

    ASSERT_EQ(overlay.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(overlay[i].payload, QString("{\"n\":%1}").arg(i));
        EXPECT_TRUE(overlay[i].onMain);
    }
    EXPECT_TRUE(settings.empty());
}

TEST(EventHub, UnsubscribingAndRemovingStopDelivery) {
    EventHub hub;
    int heard = 0;
    const int sink = hub.addSink([&](const QString&, const QString&) { ++heard; });
    hub.subscribe(sink, "keys-pressed");
    hub.subscribe(sink, "keys-pressed");  // two listeners in one page
    hub.unsubscribe(sink, "keys-pressed");
    hub.emitEvent("keys-pressed", "{}");
    pumpUntil([&] { return heard == 1; });
    EXPECT_EQ(heard, 1);

    hub.unsubscribe(sink, "keys-pressed");
    hub.emitEvent("keys-pressed", "{}");
    hub.subscribe(sink, "paint-mode");
    hub.unsubscribeAll(sink);
    hub.emitEvent("paint-mode", "true");
    const int other = hub.addSink([](const QString&, const QString&) {});
    hub.removeSink(other);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 1);
}
