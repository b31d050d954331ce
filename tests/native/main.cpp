#include <QCoreApplication>
#include <gtest/gtest.h>

// A core application exists for the whole run so that tests of queued, cross-thread delivery
// have an event loop to pump; nothing here needs a display.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
