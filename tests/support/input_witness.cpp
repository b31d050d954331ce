// A plain white window that reports, one line on standard error per event, the input it receives:
// end-to-end tests put it where the program's overlay lies and read whether the desktop's own
// windows still get the pointer and the keyboard. Run it on the platform whose windows are to be
// witnessed (QT_QPA_PLATFORM=wayland for a Wayland desktop's native windows).
//
// Lines (coordinates in the window's own logical pixels, truncated):
//   witness shown <width> <height> <left> <top> <right> <bottom>   (the content's size, then the
//                                                                  decorations the toolkit draws
//                                                                  around it, where it draws any)
//   witness enter | witness leave | witness focus-in | witness focus-out
//   witness move <x> <y>
//   witness press <button> <x> <y> | witness release <button> <x> <y>   (left, middle, right, other)
//   witness key-press <keysym hex> <text> | witness key-release <keysym hex> <text>   (text may be empty)
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <cstdio>

namespace {

void report(const QByteArray& line) {
    // Unbuffered and whole: a test reads each line as soon as the event happened.
    std::fprintf(stderr, "witness %s\n", line.constData());
    std::fflush(stderr);
}

const char* buttonName(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return "left";
    case Qt::MiddleButton: return "middle";
    case Qt::RightButton: return "right";
    default: return "other";
    }
}

QByteArray at(const QMouseEvent* event) {
    const QPointF p = event->position();
    return QByteArray::number(static_cast<int>(p.x())) + ' ' + QByteArray::number(static_cast<int>(p.y()));
}

QByteArray key(const QKeyEvent* event) {
    return "0x" + QByteArray::number(event->nativeVirtualKey(), 16) + ' ' + event->text().toUtf8();
}

class Witness final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !shown_) {
            shown_ = true;
            // Qt draws its own decorations where the compositor offers none (KWin 6 without its
            // decoration plugin): the frame the compositor places is the content and these margins.
            const QMargins m = frameMargins();
            report("shown " + QByteArray::number(width()) + ' ' + QByteArray::number(height()) + ' ' +
                   QByteArray::number(m.left()) + ' ' + QByteArray::number(m.top()) + ' ' +
                   QByteArray::number(m.right()) + ' ' + QByteArray::number(m.bottom()));
        }
    }
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::Enter: report("enter"); break;
        case QEvent::Leave: report("leave"); break;
        case QEvent::FocusIn: report("focus-in"); break;
        case QEvent::FocusOut: report("focus-out"); break;
        default: break;
        }
        return QRasterWindow::event(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override { report("move " + at(event)); }
    void mousePressEvent(QMouseEvent* event) override {
        report(QByteArray("press ") + buttonName(event->button()) + ' ' + at(event));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        report(QByteArray("release ") + buttonName(event->button()) + ' ' + at(event));
    }
    void keyPressEvent(QKeyEvent* event) override { report("key-press " + key(event)); }
    void keyReleaseEvent(QKeyEvent* event) override { report("key-release " + key(event)); }

private:
    bool shown_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The Wayland app_id and the X11 class by which a test finds the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("glintdeck-witness"));
    Witness window;
    // A test may name it as a password prompt would be named.
    const QString title = qEnvironmentVariable("GLINTDECK_WITNESS_TITLE");
    window.setTitle(title.isEmpty() ? QStringLiteral("Glintdeck input witness") : title);
    window.resize(640, 480);
    window.show();
    return app.exec();
}
