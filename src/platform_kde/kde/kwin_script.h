#pragma once

#include "base/status.h"

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryFile;
class QTimer;

namespace glintdeck {

// The program's KWin script (kwin_script.js) put into KWin over its scripting interface at start
// and taken out at exit. KWin reads it from a file, as the session's user, so the file is written
// where that user may read it.
class KWinScript {
public:
    KWinScript(QDBusConnection bus, QString name);
    ~KWinScript();

    // Writes the script, loads it (taking out a copy a previous run left behind) and starts it.
    Status load();
    void unload();
    bool loaded() const { return loaded_; }
    // Calls `takenOut` once if the loaded script is taken out of KWin by anyone but unload() (a
    // user, another program), which KWin announces nowhere: it is asked every `every`.
    void watch(std::function<void()> takenOut, int every);

    // The script's text, as compiled into the program.
    static QByteArray text();

private:
    QDBusConnection bus_;
    QString name_;
    std::unique_ptr<QTemporaryFile> file_;
    std::unique_ptr<QTimer> watch_;
    bool loaded_ = false;
};

} // namespace glintdeck
