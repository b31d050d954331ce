// The program itself with its overlay page replaced by bench/floor/index.html, a page that moves a
// 2 × 2 px square with the cursor: what the engine costs for the least changed frame, the floor that
// bench/program.js and bench/latency.js measure the overlay against. The shipped binary is untouched:
// this target compiles src/main.cpp under another name, adds the floor page as a resource of its own
// and, once the overlay window exists, points its view at that page.
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>

#define main glintdeck_main
#include "../src/main.cpp"
#undef main

namespace {

void loadFloorPage() {
    // Polled: the shell makes its windows from the event loop, after this runs first.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* view = qobject_cast<QWebEngineView*>(w);
            if (!view || view->url().path() != QLatin1String("/index.html")) continue;
            view->load(QUrl(QStringLiteral("glintdeck://app/bench-floor/index.html")));
            timer->deleteLater();
            return;
        }
    });
    timer->start(5);
}

} // namespace

int main(int argc, char** argv) {
    // Started on their desktop by bench/program.js and bench/latency.js; run-bench, which starts
    // every benchmark program bare, gets only this line.
    if (!std::getenv("GLINTDECK_BENCH_FLOOR")) {
        std::printf("%s: the engine floor program; set GLINTDECK_BENCH_FLOOR=1 on a desktop to run it\n", argv[0]);
        return 0;
    }
    qAddPreRoutine(loadFloorPage);
    return glintdeck_main(argc, argv);
}
