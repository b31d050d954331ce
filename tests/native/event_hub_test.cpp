#include "overlays/page_events.h"
#include "shell/event_hub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace glintdeck;

namespace {

// Returns nothing on a timeout, so the checks after a call have to catch a condition that was
// never met.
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
    // Subscribed to a different event, so an empty list at the end shows filtering by name and not
    // merely a sink without subscriptions.
    hub.subscribe(settingsSink, "something-else");

    // A failed ASSERT in here leaves only the lambda, not the test; the size check after the
    // pumping catches the shortfall. The payloads run from {"n":0} to {"n":99} and all differ, so
    // the repeat rule drops none of them.
    std::thread sampler([&] {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(hub.emitEvent("mouse-update", "{\"n\":" + std::to_string(i) + "}").ok());
    });
    // The main thread handles no events while it waits here, so delivery starts only after all 100
    // have been emitted.
    sampler.join();
    pumpUntil([&] { return overlay.size() == 100; });

    // Fatal, because the loop below indexes up to 99.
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
    // Subscriptions are counted per sink and event: two minus one leaves one, so the next event is
    // still delivered.
    hub.unsubscribe(sink, "keys-pressed");
    hub.emitEvent("keys-pressed", "{}");
    pumpUntil([&] { return heard == 1; });
    EXPECT_EQ(heard, 1);

    // The count reaches zero here and delivery of this event stops.
    hub.unsubscribe(sink, "keys-pressed");
    hub.emitEvent("keys-pressed", "{}");
    hub.subscribe(sink, "paint-mode");
    // Drops what the sink listens to but keeps the sink itself registered, unlike removeSink
    // below.
    hub.unsubscribeAll(sink);
    hub.emitEvent("paint-mode", "true");
    const int other = hub.addSink([](const QString&, const QString&) {});
    hub.removeSink(other);
    // No delivery is due, so there is no condition to wait for. The queue is simply run, and a
    // stray delivery would push heard past 1.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 1);
}

namespace {

// Emits each payload of `mouse-update` and pumps until the hub has handled every one of them.
void emitMouse(EventHub& hub, std::initializer_list<const char*> payloads) {
    for (const char* p : payloads) ASSERT_TRUE(hub.emitEvent("mouse-update", p).ok());
    bool drained = false;
    hub.emitEvent("drained", "null");
    // The probe joins after its event was emitted and still receives it, because the sinks are
    // looked up when the queued event is handled. As drained was queued last, its arrival means
    // the payloads before it are done.
    const int probe = hub.addSink([&](const QString& e, const QString&) { drained = drained || e == "drained"; });
    hub.subscribe(probe, "drained");
    pumpUntil([&] { return drained; });
    // Must come before the ASSERT, which can return early: the sink holds a reference to the local
    // flag and may not stay in the hub after this function ends.
    hub.removeSink(probe);
    ASSERT_TRUE(drained);
}

// Neighbouring readings differ in one field: kRestB moves x from 10 to 11, and kDownB only adds
// the left button to kRestB. That way a move and a press each count as a change on their own.
const char* const kRestA = R"({"x":10.0,"y":20.0,"left":false,"right":false,"middle":false})";
const char* const kRestB = R"({"x":11.0,"y":20.0,"left":false,"right":false,"middle":false})";
const char* const kDownB = R"({"x":11.0,"y":20.0,"left":true,"right":false,"middle":false})";

} // namespace

TEST(EventHub, AMouseUpdateReachesASinkOnlyWhenItDiffersFromTheLastOneDeliveredThere) {
    EventHub hub;
    std::vector<QString> heard;
    const int sink = hub.addSink([&](const QString&, const QString& p) { heard.push_back(p); });
    hub.subscribe(sink, "mouse-update");

    // Back to an earlier reading is a change: only the one delivered last counts.
    emitMouse(hub, {kRestA, kRestA, kRestA, kRestB, kRestB, kDownB, kDownB, kRestB, kRestA});
    // Nine readings go in and five come out: the runs A A A, B B and D D shrink to one each, and
    // the closing B and A are delivered again because each differs from the reading just before
    // it.
    EXPECT_EQ(heard, (std::vector<QString>{kRestA, kRestB, kDownB, kRestB, kRestA}));
}

TEST(EventHub, EachSinkRemembersWhatItWasLastGiven) {
    EventHub hub;
    std::vector<QString> overlay, late;
    const int overlaySink = hub.addSink([&](const QString&, const QString& p) { overlay.push_back(p); });
    const int lateSink = hub.addSink([&](const QString&, const QString& p) { late.push_back(p); });
    hub.subscribe(overlaySink, "mouse-update");
    emitMouse(hub, {kRestA, kRestA});

    // A page that subscribes while the cursor rests gets the resting reading at once.
    hub.subscribe(lateSink, "mouse-update");
    // The first kRestA is a repeat for overlay but new to late, the second is a repeat for both,
    // and kRestB is new to both. A single memory for the whole hub would leave late without its
    // kRestA.
    emitMouse(hub, {kRestA, kRestA, kRestB});
    EXPECT_EQ(overlay, (std::vector<QString>{kRestA, kRestB}));
    EXPECT_EQ(late, (std::vector<QString>{kRestA, kRestB}));
}

TEST(EventHub, ResubscribingOrReloadingForgetsTheLastMouseUpdate) {
    struct Case {
        const char* name;
        // The step run between two identical pairs of readings; it gets the hub and the id of the
        // sink under test.
        std::function<void(EventHub&, int)> between;
    };
    // In the first case the listener count only goes from one to two and never touches zero, so it
    // is subscribing itself that clears the memory, not the last listener leaving.
    const std::vector<Case> cases = {
        {"another listener in the same page", [](EventHub& hub, int s) { hub.subscribe(s, "mouse-update"); }},
        {"the last listener leaves and a new one comes",
         [](EventHub& hub, int s) {
             hub.unsubscribe(s, "mouse-update");
             hub.subscribe(s, "mouse-update");
         }},
        {"a reload (all listeners dropped, then subscribed again)",
         [](EventHub& hub, int s) {
             hub.unsubscribeAll(s);
             hub.subscribe(s, "mouse-update");
         }},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below, including those raised inside emitMouse.
        SCOPED_TRACE(c.name);
        EventHub hub;
        std::vector<QString> heard;
        const int sink = hub.addSink([&](const QString&, const QString& p) { heard.push_back(p); });
        hub.subscribe(sink, "mouse-update");
        emitMouse(hub, {kRestA, kRestA});
        c.between(hub, sink);
        emitMouse(hub, {kRestA, kRestA});
        // Of four equal readings two arrive: one before the step and one after it. One entry would
        // mean the memory survived the step, four that repeats were not dropped at all.
        EXPECT_EQ(heard, (std::vector<QString>{kRestA, kRestA}));
    }
}

TEST(EventHub, OtherEventsAreNeverDeduplicated) {
    EventHub hub;
    std::vector<QString> heard;
    const int sink = hub.addSink([&](const QString& e, const QString& p) { heard.push_back(e + " " + p); });
    for (const char* e : {"keys-pressed", "toggle-spotlight", "paint-mode", "mouse-wheel"}) hub.subscribe(sink, e);
    for (int i = 0; i < 2; ++i) {
        hub.emitEvent("keys-pressed", R"({"keys":["A"]})");
        hub.emitEvent("toggle-spotlight", "null");
        hub.emitEvent("paint-mode", "true");
        // Same body as a resting mouse reading, under another name.
        hub.emitEvent("mouse-wheel", kRestA);
    }
    // Without payloads this is just a flush: it returns once all events queued above have been
    // handled.
    emitMouse(hub, {});
    EXPECT_EQ(heard.size(), 8u);
    // Each round adds four entries, so entry i of the first round has its twin at i + 4.
    EXPECT_EQ(heard[0], heard[4]);
    EXPECT_EQ(heard[3], heard[7]);
}

// The repeat rule is the event's own, as the table of page events gives it, for every event the
// program emits; `mouse-update` is the one the pages' contract delivers latest only.
TEST(EventHub, EachEventOfTheTableIsDeliveredByItsOwnRule) {
    EXPECT_EQ(deliveryOf("mouse-update"), Delivery::latestOnly);
    for (const char* name : vocabulary::native::kAll) {
        EventHub hub;
        int heard = 0;
        const int sink = hub.addSink([&](const QString&, const QString&) { ++heard; });
        hub.subscribe(sink, name);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(hub.emitEvent(name, kRestA).ok());
        emitMouse(hub, {});
        EXPECT_EQ(heard, std::string_view(name) == "mouse-update" ? 1 : 3) << name;
    }
}

TEST(EventHub, ARestingCursorDoesNotWakeTheMainThread) {
    // Counts what reaches the hub's own thread: one queued call per event that was not dropped.
    struct CountCalls : QObject {
        int calls = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // Qt posts a queued call to an object as a MetaCall event, so this counts wake-ups of
            // the hub and not deliveries to sinks.
            if (e->type() == QEvent::MetaCall) ++calls;
            // False lets the event through; true would swallow the queued call and no sink would
            // hear anything.
            return false;
        }
    } counter;
    EventHub hub;
    hub.installEventFilter(&counter);
    std::vector<QString> heard;
    const int sink = hub.addSink([&](const QString&, const QString& p) { heard.push_back(p); });
    hub.subscribe(sink, "mouse-update");

    std::thread sampler([&] {
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(hub.emitEvent("mouse-update", kRestA).ok());
    });
    // While the main thread waits here nothing has been delivered yet, so the 999 repeats cannot
    // be recognised by comparing with a delivered reading. They have to be dropped on the emitting
    // side, before a call is queued.
    sampler.join();
    pumpUntil([&] { return !heard.empty(); });
    // One more pass, so that a surplus queued call would show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.calls, 1);

    // A page subscribing while the cursor rests still gets the resting reading next.
    std::vector<QString> late;
    const int lateSink = hub.addSink([&](const QString&, const QString& p) { late.push_back(p); });
    // Has to clear the memory on the emitting side as well, or the next kRestA would be dropped
    // before it was queued and late would stay empty.
    hub.subscribe(lateSink, "mouse-update");
    ASSERT_TRUE(hub.emitEvent("mouse-update", kRestA).ok());
    pumpUntil([&] { return !late.empty(); });
    EXPECT_EQ(late, std::vector<QString>{kRestA});
    // The second queued call reaches both sinks' event, but for the first sink it is still a
    // repeat.
    EXPECT_EQ(heard, std::vector<QString>{kRestA});
    EXPECT_EQ(counter.calls, 2);
}

TEST(EventHub, AnEventForOneWindowReachesOnlyItsPageWithTheSameRepeatRulePerPage) {
    EventHub hub;
    std::vector<QString> main, left, unlabelled;
    const int mainSink = hub.addSink([&](const QString&, const QString& p) { main.push_back(p); }, "main");
    const int leftSink = hub.addSink([&](const QString&, const QString& p) { left.push_back(p); }, "overlay:M0");
    // Has no label, so readings addressed to a window pass it by and it hears only what is emitted
    // to all.
    const int otherSink = hub.addSink([&](const QString&, const QString& p) { unlabelled.push_back(p); });
    for (int sink : {mainSink, leftSink, otherSink}) hub.subscribe(sink, "mouse-update");

    std::thread sampler([&] {
        // Each page's reading repeats while the pointer rests; a repeat is dropped per page, and a
        // reading for one page is no repeat of another page's.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(hub.emitEventTo("main", "mouse-update", "{\"x\":-10}").ok());
            ASSERT_TRUE(hub.emitEventTo("overlay:M0", "mouse-update", "{\"x\":-10}").ok());
        }
        ASSERT_TRUE(hub.emitEventTo("overlay:M0", "mouse-update", "{\"x\":5}").ok());
        // A label that no sink carries is not an error: the call still reports success and nobody
        // hears the reading.
        ASSERT_TRUE(hub.emitEventTo("nobody", "mouse-update", "{\"x\":1}").ok());
        ASSERT_TRUE(hub.emitEvent("mouse-update", "{\"x\":7}").ok());
    });
    sampler.join();
    // The reading for all pages was emitted last, so when it arrives the addressed ones queued
    // before it have been handled.
    pumpUntil([&] { return unlabelled.size() == 1 && left.size() == 3; });
    EXPECT_EQ(main, (std::vector<QString>{"{\"x\":-10}", "{\"x\":7}"}));
    // Of the five readings that concern this page, -10 three times, then 5 and 7, the two repeats
    // of -10 are dropped.
    EXPECT_EQ(left, (std::vector<QString>{"{\"x\":-10}", "{\"x\":5}", "{\"x\":7}"}));
    EXPECT_EQ(unlabelled, (std::vector<QString>{"{\"x\":7}"}));

    // A page that subscribes again hears the next reading even when it repeats its last.
    hub.unsubscribe(leftSink, "mouse-update");
    hub.subscribe(leftSink, "mouse-update");
    ASSERT_TRUE(hub.emitEventTo("overlay:M0", "mouse-update", "{\"x\":7}").ok());
    pumpUntil([&] { return left.size() == 4; });
    EXPECT_EQ(left.size(), 4u);
}

TEST(EventHub, AWindowThatIsGoneLeavesNoReadingBehind) {
    EventHub hub;
    std::vector<QString> heard;
    const int mainSink = hub.addSink([&](const QString&, const QString& p) { heard.push_back(p); }, "main");
    const int leftSink = hub.addSink([](const QString&, const QString&) {}, "overlay:M0");
    for (int sink : {mainSink, leftSink}) hub.subscribe(sink, "mouse-update");
    ASSERT_TRUE(hub.emitEventTo("main", "mouse-update", kRestA).ok());
    ASSERT_TRUE(hub.emitEventTo("overlay:M0", "mouse-update", kRestA).ok());
    pumpUntil([&] { return !heard.empty(); });
    // One reading is remembered for each of the two windows addressed so far.
    EXPECT_EQ(hub.readingsKept(), 2u);

    // Unplugged: its window goes, and a reading the sampler still sends it before it hears of
    // that is dropped with it.
    hub.removeSink(leftSink);
    // Checked without pumping: removing the sink forgets its window's reading at once.
    EXPECT_EQ(hub.readingsKept(), 1u);
    ASSERT_TRUE(hub.emitEventTo("overlay:M0", "mouse-update", kRestA).ok());
    ASSERT_TRUE(hub.emitEventTo("main", "mouse-update", "{\"x\":3}").ok());
    // The reading for the removed window was emitted before this one, so it has been dealt with by
    // the time the second entry appears.
    pumpUntil([&] { return heard.size() == 2; });
    EXPECT_EQ(hub.readingsKept(), 1u);

    // The repeat rule still holds for the window that stays.
    ASSERT_TRUE(hub.emitEventTo("main", "mouse-update", "{\"x\":3}").ok());
    // The reading repeats the last one, so nothing should arrive and there is nothing to wait for;
    // a wrongly queued delivery would add a third entry.
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, (std::vector<QString>{kRestA, "{\"x\":3}"}));
}
