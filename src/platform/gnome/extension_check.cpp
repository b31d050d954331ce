/*
 * Asks GNOME Shell over the given bus how the program's extension stands, and asks it to enable
 * the extension. Both questions go through one blocking call, and both keep a call that failed
 * apart from an answer the Shell gave.
 */
#include "platform/gnome/extension_check.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QVariantMap>

namespace glintdeck {

namespace {

QDBusMessage askShell(const QDBusConnection& bus, const char* method, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                                       QStringLiteral("org.gnome.Shell.Extensions"),
                                                       QString::fromLatin1(method));
    call << QString::fromLatin1(kGnomeExtensionUuid);
    // The calling thread stands still for up to timeoutMs. A timeout comes back as an error
    // message, not as a reply, which is why callers check the type first.
    return bus.call(call, QDBus::Block, timeoutMs);
}

std::string errorOf(const QDBusMessage& reply) {
    // A D-Bus error always has a name, but its text is optional.
    return reply.errorMessage().isEmpty() ? reply.errorName().toStdString() : reply.errorMessage().toStdString();
}

} // namespace

Result<ExtensionState> gnomeExtensionState(const QDBusConnection& bus, int timeoutMs) {
    if (!bus.isConnected()) return Result<ExtensionState>::failure("no session bus");
    const QDBusMessage reply = askShell(bus, "GetExtensionInfo", timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Result<ExtensionState>::failure(errorOf(reply));
    // The map arrives wrapped in a QDBusArgument, which qdbus_cast unpacks.
    const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    if (info.isEmpty()) return Result<ExtensionState>::value(ExtensionState::Missing);
    // Every Shell from 43 on numbers a running extension 1 (ENABLED, later ACTIVE).
    const QVariant state = info.value(QStringLiteral("state"));
    // A state that is absent or no number converts to 0 and so counts as Disabled, as does every
    // number but 1.
    return Result<ExtensionState>::value(state.toDouble() == 1.0 ? ExtensionState::Enabled : ExtensionState::Disabled);
}

Status enableGnomeExtension(const QDBusConnection& bus, int timeoutMs) {
    if (!bus.isConnected()) return Status::failure("no session bus");
    const QDBusMessage reply = askShell(bus, "EnableExtension", timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return Status::failure(errorOf(reply));
    // A call that went through can still carry the Shell's refusal, as false.
    if (reply.arguments().isEmpty() || !reply.arguments().constFirst().toBool())
        return Status::failure("GNOME Shell did not enable it");
    return Status::success();
}

} // namespace glintdeck
