#include "shell/page_bridge.h"

#include <QFile>

namespace glintdeck {

PageBridge::PageBridge(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

void PageBridge::invoke(int id, const QString& command, const QString& argsJson) {
    if (hooks_.invoke) hooks_.invoke(id, command, argsJson);
}
void PageBridge::listen(const QString& event) {
    if (hooks_.listen) hooks_.listen(event);
}
void PageBridge::unlisten(const QString& event) {
    if (hooks_.unlisten) hooks_.unlisten(event);
}
void PageBridge::closeWindow(int id) {
    if (hooks_.closeWindow) hooks_.closeWindow(id);
}

QString PageBridge::pageScript() {
    auto read = [](const char* path) {
        QFile f(QString::fromLatin1(path));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString channel = read(":/qtwebchannel/qwebchannel.js");
    QString bridge = read(":/shell/page_bridge.js");
    if (channel.isEmpty() || bridge.isEmpty()) return {};
    // The channel library stays private to the bridge: pages see window.glintdeck and nothing else.
    return bridge.replace(QStringLiteral("/*@QWEBCHANNEL@*/"), channel);
}

} // namespace glintdeck
