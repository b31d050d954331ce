#include "mac/launch_agent.h"

#include "platform/posix_file.h"

namespace glintdeck {

namespace {

constexpr posix_file::EntryKind kAgent{"launch agent", "LaunchAgents folder", 0755};

// XML 1.0 cannot carry control characters other than tab, line feed and carriage return, not
// even as character references.
bool xmlCanCarry(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // A bare carriage return would be read back as a line feed.
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

class LaunchAgentLoginItem : public LoginItem {
public:
    explicit LaunchAgentLoginItem(LoginItemSettings settings) : settings_(std::move(settings)) {}

    Status enable() override {
        if (settings_.executable.empty()) return Status::failure("write launch agent: the program's path is unknown");
        if (!xmlCanCarry(settings_.name) || !xmlCanCarry(settings_.executable))
            return Status::failure("write launch agent: the program's name or path holds a control character");
        const std::string path = launchAgentPath(settings_.name);
        if (path.empty()) return Status::failure("write launch agent: no home folder");
        const std::string folder = path.substr(0, path.find_last_of('/'));
        return posix_file::writeEntry(folder, path, launchAgentPlist(settings_), kAgent);
    }

    Status disable() override {
        const std::string path = launchAgentPath(settings_.name);
        return path.empty() ? Status::success() : posix_file::removeEntry(path, kAgent);
    }

    Result<bool> isEnabled() override {
        const std::string path = launchAgentPath(settings_.name);
        return Result<bool>::value(!path.empty() && posix_file::exists(path));
    }

private:
    LoginItemSettings settings_;
};

} // namespace

std::string launchAgentPath(const std::string& name) {
    const std::string home = posix_file::homeDirectory();
    if (home.empty()) return {};
    return posix_file::join(posix_file::join(home, "Library/LaunchAgents"), posix_file::fileNameFor(name) + ".plist");
}

std::string launchAgentPlist(const LoginItemSettings& settings) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "\t<key>Label</key>\n"
           "\t<string>" + xmlEscape(settings.name) + "</string>\n"
           "\t<key>ProgramArguments</key>\n"
           "\t<array>\n"
           "\t\t<string>" + xmlEscape(settings.executable) + "</string>\n"
           "\t</array>\n"
           "\t<key>RunAtLoad</key>\n"
           "\t<true/>\n"
           "</dict>\n"
           "</plist>\n";
}

std::unique_ptr<LoginItem> createLaunchAgentLoginItem(const LoginItemSettings& settings) {
    return std::make_unique<LaunchAgentLoginItem>(settings);
}

} // namespace glintdeck
