#include "shell/scene_graph.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>

namespace glintdeck {

bool isSoftwareRasteriser(const QString& glRenderer) {
    static const QRegularExpression software(
        QStringLiteral(R"(\b(llvmpipe|softpipe|swiftshader|swrast|software rasterizer|gdi generic)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return software.match(glRenderer).hasMatch();
}

namespace {

// Empty when no OpenGL context can be made current at all.
QString openGlRenderer() {
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

} // namespace

void chooseSceneGraph() {
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) return;
    const QString renderer = openGlRenderer();
    // No usable OpenGL leaves nothing else that could show the pages.
    if (renderer.isEmpty() || isSoftwareRasteriser(renderer))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace glintdeck
