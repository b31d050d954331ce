#pragma once

#include "base/status.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

class QTemporaryFile;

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

    // The script's text, as compiled into the program.
    static QByteArray text();

private:
    QDBusConnection bus_;
    QString name_;
    std::unique_ptr<QTemporaryFile> file_;
    bool loaded_ = false;
};

} // namespace glintdeck
