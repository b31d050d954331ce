#include "kde/kwin_script.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QTimer>

namespace glintdeck {

namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kPath = "/Scripting";
constexpr const char* kInterface = "org.kde.kwin.Scripting";

QDBusMessage scripting(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, QString::fromLatin1(method));
}

} // namespace

KWinScript::KWinScript(QDBusConnection bus, QString name) : bus_(std::move(bus)), name_(std::move(name)) {}

KWinScript::~KWinScript() { unload(); }

QByteArray KWinScript::text() {
    QFile source(QStringLiteral(":/kde/kwin_script.js"));
    return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

Status KWinScript::load() {
    const QByteArray script = text();
    if (script.isEmpty()) return Status::failure("the KWin script is missing from the program");
    // KWin runs as the session's user, which need not be the program's (a test runs it as root):
    // the file is the program's own, others may only read it, and nothing secret is in it.
    file_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/oxlen-glintdeck-kwin-XXXXXX.js"));
    if (!file_->open() || file_->write(script) != script.size() || !file_->flush())
        return Status::failure("the KWin script cannot be written to " + QDir::tempPath().toStdString());
    file_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther);

    QDBusMessage isLoaded = scripting("isScriptLoaded");
    isLoaded << name_;
    if (QDBusReply<bool> was = bus_.call(isLoaded); was.isValid() && was.value()) {
        QDBusMessage old = scripting("unloadScript");
        old << name_;
        bus_.call(old);
    }
    QDBusMessage load = scripting("loadScript");
    load << file_->fileName() << name_;
    QDBusReply<int> id = bus_.call(load);
    if (!id.isValid()) return Status::failure("KWin's scripting cannot be reached: " + id.error().message().toStdString());
    if (id.value() < 0) return Status::failure("KWin refused the script");
    loaded_ = true;
    QDBusReply<void> started = bus_.call(scripting("start"));
    if (!started.isValid()) {
        unload();
        return Status::failure("KWin did not start the script: " + started.error().message().toStdString());
    }
    return Status::success();
}

void KWinScript::watch(std::function<void()> takenOut, int every) {
    watch_ = std::make_unique<QTimer>();
    QObject::connect(watch_.get(), &QTimer::timeout, [this, takenOut = std::move(takenOut)] {
        if (!loaded_) return;
        QDBusMessage ask = scripting("isScriptLoaded");
        ask << name_;
        // Asked without waiting: a busy KWin never stalls the program's own loop.
        auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(ask), watch_.get());
        QObject::connect(answer, &QDBusPendingCallWatcher::finished, [this, takenOut](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusReply<bool> isLoaded = *w;
            // No answer says nothing of the script: a KWin that left the bus is watched for itself.
            if (!loaded_ || !isLoaded.isValid() || isLoaded.value()) return;
            watch_->stop();
            takenOut();
        });
    });
    watch_->start(every);
}

void KWinScript::unload() {
    if (watch_) watch_->stop();
    if (!loaded_) return;
    loaded_ = false;
    QDBusMessage m = scripting("unloadScript");
    m << name_;
    bus_.call(m);
    file_.reset();
}

} // namespace glintdeck
