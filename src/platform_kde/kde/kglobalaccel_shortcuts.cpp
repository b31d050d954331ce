#include "kde/kglobalaccel_shortcuts.h"

#include "choosable_qt_keys.h"
#include "platform/key_combination.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QObject>
#include <QStringList>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace glintdeck {

// KGlobalAccel's key sequence on the bus: a structure of four key codes, unused ones 0.
struct KeySequenceWire {
    QList<int> keys;
};

} // namespace glintdeck

Q_DECLARE_METATYPE(glintdeck::KeySequenceWire)

namespace glintdeck {

QDBusArgument& operator<<(QDBusArgument& argument, const KeySequenceWire& sequence) {
    argument.beginStructure();
    argument.beginArray(qMetaTypeId<int>());
    for (int i = 0; i < 4; ++i) argument << (i < sequence.keys.size() ? sequence.keys[i] : 0);
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, KeySequenceWire& sequence) {
    sequence.keys.clear();
    argument.beginStructure();
    argument.beginArray();
    while (!argument.atEnd()) {
        int key = 0;
        argument >> key;
        if (key != 0) sequence.keys.append(key);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

namespace {

constexpr const char* kService = "org.kde.kglobalaccel";
constexpr const char* kPath = "/kglobalaccel";
constexpr const char* kInterface = "org.kde.KGlobalAccel";
constexpr const char* kComponentInterface = "org.kde.kglobalaccel.Component";
// KGlobalAccel's setter flags: the key is in force now, and not replaced by one it kept from an
// earlier run.
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;

int keyOf(std::string_view name) {
    for (const ChoosableQtKey& row : kChoosableQtKeys)
        if (row.name == name) return row.key;
    return 0;
}

class KGlobalAccelShortcuts final : public QObject, public GlobalShortcuts {
    Q_OBJECT

public:
    KGlobalAccelShortcuts(QDBusConnection bus, std::string component, ShortcutHandler handler)
        : bus_(std::move(bus)), component_(QString::fromStdString(component)), handler_(std::move(handler)) {
        qDBusRegisterMetaType<KeySequenceWire>();
        qDBusRegisterMetaType<QList<KeySequenceWire>>();
    }

    ~KGlobalAccelShortcuts() override { releaseAll(); }

    void releaseAll() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [action, shortcut] : held_) unregisterAction(action);
        held_.clear();
    }

    Status registerShortcut(const Shortcut& shortcut) override {
        const int code = kglobalaccelKeyCode(shortcut);
        const std::string name = keyCombinationText(shortcut);
        if (code == 0) return Status::failure(name + " is not a key name");
        std::lock_guard<std::mutex> lock(mutex_);
        const QString action = QString::fromStdString(name);
        const QStringList id = actionId(action);
        // Asked first: from KF6 6.x on (KWin 6.7's kglobalacceld) the setter hands the key to the
        // program even while another component holds it. Where the question is not known, the
        // setter's answer below still tells.
        QDBusMessage ask =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("globalShortcutAvailable"));
        ask << QVariant::fromValue(KeySequenceWire{{code}}) << component_;
        if (QDBusReply<bool> available = bus_.call(ask); available.isValid() && !available.value())
            return Status::failure(name + " is already taken by another program");
        QDBusMessage reg = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("doRegister"));
        reg << id;
        if (QDBusMessage r = bus_.call(reg); r.type() == QDBusMessage::ErrorMessage)
            return Status::failure(name + " cannot be held: " + r.errorMessage().toStdString());
        if (Status s = listen(); !s) {
            unregisterAction(action);
            return s;
        }
        QDBusMessage set =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("setShortcutKeys"));
        set << id << QVariant::fromValue(QList<KeySequenceWire>{KeySequenceWire{{code}}})
            << QVariant::fromValue(kSetPresent | kNoAutoloading);
        QDBusReply<QList<KeySequenceWire>> given = bus_.call(set);
        if (!given.isValid()) {
            unregisterAction(action);
            return Status::failure(name + " cannot be held: " + given.error().message().toStdString());
        }
        for (const KeySequenceWire& sequence : given.value()) {
            if (sequence.keys.size() == 1 && sequence.keys[0] == code) {
                held_[action] = shortcut;
                return Status::success();
            }
        }
        // KGlobalAccel leaves out a key another component holds.
        unregisterAction(action);
        return Status::failure(name + " is already taken by another program");
    }

    Status unregisterShortcut(const Shortcut& shortcut) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const QString action = QString::fromStdString(keyCombinationText(shortcut));
        if (held_.erase(action) == 0) return Status::success();
        unregisterAction(action);
        return Status::success();
    }

private:
    QStringList actionId(const QString& action) const { return {component_, action, component_, action}; }

    void unregisterAction(const QString& action) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("unregister"));
        m << component_ << action;
        bus_.call(m);
    }

    // The component object exists once an action of it is registered (so this comes after the
    // first one); its path comes from KGlobalAccel, which writes the name its own way.
    Status listen() {
        if (listening_) return Status::success();
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("getComponent"));
        m << component_;
        QDBusReply<QDBusObjectPath> path = bus_.call(m);
        if (!path.isValid())
            return Status::failure("KGlobalAccel cannot be reached: " + path.error().message().toStdString());
        const QString object = path.value().path();
        const bool pressed = bus_.connect(kService, object, kComponentInterface, QStringLiteral("globalShortcutPressed"),
                                          this, SLOT(onPressed(QString, QString, qlonglong)));
        const bool released = bus_.connect(kService, object, kComponentInterface,
                                           QStringLiteral("globalShortcutReleased"), this,
                                           SLOT(onReleased(QString, QString, qlonglong)));
        if (!pressed || !released) return Status::failure("KGlobalAccel's key events cannot be heard");
        listening_ = true;
        return Status::success();
    }

    void deliver(const QString& component, const QString& action, ShortcutState state) {
        if (component != component_) return;
        std::optional<Shortcut> shortcut;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (auto it = held_.find(action); it != held_.end()) shortcut = it->second;
        }
        if (shortcut) handler_(*shortcut, state);
    }

private Q_SLOTS:
    void onPressed(const QString& component, const QString& action, qlonglong) {
        deliver(component, action, ShortcutState::Pressed);
    }
    void onReleased(const QString& component, const QString& action, qlonglong) {
        deliver(component, action, ShortcutState::Released);
    }

private:
    QDBusConnection bus_;
    QString component_;
    ShortcutHandler handler_;
    std::mutex mutex_;
    std::map<QString, Shortcut> held_;
    bool listening_ = false;
};

} // namespace

int kglobalaccelKeyCode(const Shortcut& shortcut) {
    const int key = keyOf(shortcut.key);
    if (key == 0) return 0;
    int code = key;
    for (const QtModifier& m : kQtModifiers)
        if (shortcut.modifiers & m.bit) code |= m.modifier;
    return code;
}

void releaseKGlobalAccelShortcuts(GlobalShortcuts& shortcuts) {
    if (auto* held = dynamic_cast<KGlobalAccelShortcuts*>(&shortcuts)) held->releaseAll();
}

std::unique_ptr<GlobalShortcuts> createKGlobalAccelShortcuts(QDBusConnection bus, std::string component,
                                                              ShortcutHandler handler) {
    return std::make_unique<KGlobalAccelShortcuts>(std::move(bus), std::move(component), std::move(handler));
}

} // namespace glintdeck

#include "kglobalaccel_shortcuts.moc"
