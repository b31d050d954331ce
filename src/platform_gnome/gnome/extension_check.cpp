#include "gnome/extension_check.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace glintdeck {

namespace {

QDBusMessage askShell(const QDBusConnection& bus, const char* method, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                                       QStringLiteral("org.gnome.Shell.Extensions"),
                                                       QString::fromLatin1(method));
    call << QString::fromLatin1(kGnomeExtensionUuid);
    return bus.call(call, QDBus::Block, timeoutMs);
}

std::string errorOf(const QDBusMessage& reply) {
    return reply.errorMessage().isEmpty() ? reply.errorName().toStdString() : reply.errorMessage().toStdString();
}

} // namespace

ExtensionInfo extensionInfoFrom(const QVariantMap& answer) {
    ExtensionInfo info;
    if (answer.isEmpty()) return info;
    info.error = answer.value(QStringLiteral("error")).toString().toStdString();
    info.path = answer.value(QStringLiteral("path")).toString().toStdString();
    switch (answer.value(QStringLiteral("state")).toInt()) {
    case 1: info.state = ExtensionState::Enabled; break;
    case 3: info.state = ExtensionState::Errored; break;
    case 4: info.state = ExtensionState::OutOfDate; break;
    default: info.state = ExtensionState::Disabled; break;
    }
    return info;
}

Result<ExtensionInfo> gnomeExtensionInfo(const QDBusConnection& bus, int timeoutMs) {
    if (!bus.isConnected()) return Result<ExtensionInfo>::failure("no session bus");
    const QDBusMessage reply = askShell(bus, "GetExtensionInfo", timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Result<ExtensionInfo>::failure(errorOf(reply));
    ExtensionInfo info = extensionInfoFrom(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
    // The Shell sends no lists over the bus: the versions are read where it read them.
    if (info.state == ExtensionState::OutOfDate && !info.path.empty()) {
        QFile metadata(QString::fromStdString(info.path) + QStringLiteral("/metadata.json"));
        if (metadata.open(QIODevice::ReadOnly)) info.shellVersions = shellVersionsIn(metadata.read(64 * 1024));
    }
    return Result<ExtensionInfo>::value(std::move(info));
}

std::vector<std::string> shellVersionsIn(const QByteArray& metadataJson) {
    std::vector<std::string> versions;
    const QJsonValue list = QJsonDocument::fromJson(metadataJson).object().value(QStringLiteral("shell-version"));
    for (const QJsonValue& version : list.toArray())
        if (version.isString()) versions.push_back(version.toString().toStdString());
    return versions;
}

std::string gnomeShellVersion(const QDBusConnection& bus, int timeoutMs) {
    if (!bus.isConnected()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QStringLiteral("org.gnome.Shell") << QStringLiteral("ShellVersion");
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qdbus_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString().toStdString();
}

Status enableGnomeExtension(const QDBusConnection& bus, int timeoutMs) {
    if (!bus.isConnected()) return Status::failure("no session bus");
    const QDBusMessage reply = askShell(bus, "EnableExtension", timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return Status::failure(errorOf(reply));
    if (reply.arguments().isEmpty() || !reply.arguments().constFirst().toBool())
        return Status::failure("GNOME Shell did not enable it");
    return Status::success();
}

} // namespace glintdeck
