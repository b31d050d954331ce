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

namespace {
QString readResource(const char* path) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

QString PageBridge::pageScript() { return readResource(":/shell/page_bridge.js"); }

QString PageBridge::channelScript() {
    const QString channel = readResource(":/qtwebchannel/qwebchannel.js");
    QString bridge = readResource(":/shell/channel_bridge.js");
    if (channel.isEmpty() || bridge.isEmpty()) return {};
    return bridge.replace(QStringLiteral("/*@QWEBCHANNEL@*/"), channel);
}

} // namespace glintdeck
