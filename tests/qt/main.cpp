#include "xvfb.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

// The toolkit's behaviour is what is under test here, so these tests run a real application on
// Qt's X11 platform against a private X server: two X screens, the second at a scale of 2, so that
// a window can change screens and a screen's pixels differ from its logical ones.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    glintdeck::test::Xvfb server(2);
    if (!server.running()) {
        std::fprintf(stderr, "no Xvfb could be started\n");
        return 1;
    }
    server.makeDefault();
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_SCREEN_SCALE_FACTORS", "1;2", 1);
    ::unsetenv("QT_SCALE_FACTOR");
    ::unsetenv("QT_ENABLE_HIGHDPI_SCALING");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
