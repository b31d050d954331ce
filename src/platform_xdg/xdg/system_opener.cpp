#include "xdg/system_opener.h"

#include "platform/posix_file.h"
#include "qt/external_address.h"

#include <QProcess>
#include <QStandardPaths>
#include <cerrno>

namespace glintdeck {

namespace {

constexpr const char* kOpener = "xdg-open";

// Qt names the failed call, and from 6.8 on the failed step too, before the system's description
// ("execv: Exec format error", "Child process set up failed: execve: Exec format error"); the page
// is given the description alone, as for a program that is not found. No strerror text holds ": ".
QString systemText(const QString& qtError) {
    const qsizetype colon = qtError.lastIndexOf(QLatin1String(": "));
    return colon < 0 ? qtError : qtError.mid(colon + 2);
}

class XdgOpener : public SystemOpener {
public:
    Status check(const std::string& address) const override { return checkExternalAddress(address); }
    Status open(const std::string& address) override {
        // Searched here rather than by QProcess, which would fall back to the working folder for
        // a program missing from the search path.
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(kOpener));
        if (program.isEmpty()) return Status::failure(posix_file::errorText(ENOENT));
        // Detached: a new session, never waited for and never a zombie of ours; the opener
        // inherits the environment, working folder and standard streams, and no shell splits the
        // address.
        QProcess process;
        process.setProgram(program);
        process.setArguments({QString::fromStdString(address)});
        if (!process.startDetached()) return Status::failure(systemText(process.errorString()).toStdString());
        return Status::success();
    }
};

} // namespace

std::unique_ptr<SystemOpener> createXdgOpener() { return std::make_unique<XdgOpener>(); }

} // namespace glintdeck
