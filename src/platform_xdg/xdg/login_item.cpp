#include "xdg/login_item.h"

#include "platform/posix_file.h"

namespace glintdeck {

namespace {

// New configuration folders are private to the user, as the base-directory rules ask.
constexpr posix_file::EntryKind kEntry{"autostart entry", "autostart folder", 0700};
// An entry kept by hand may carry a name in every language; one larger than this is not ours and
// reads as absent.
constexpr size_t kEntryLimit = 64 * 1024;

// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
std::string autostartFolder() {
    const std::string config = posix_file::xdgBaseDirectory(posix_file::environmentText("XDG_CONFIG_HOME"),
                                                            posix_file::homeDirectory(), ".config");
    return config.empty() ? std::string() : posix_file::join(config, "autostart");
}

std::string entryPath(const std::string& name) {
    const std::string folder = autostartFolder();
    if (folder.empty()) return {};
    return posix_file::join(folder, posix_file::fileNameFor(name) + ".desktop");
}

// One argument of an Exec key: quoted when it holds a reserved character, with the double quote,
// backtick, dollar and backslash escaped inside the quotes; every % doubled, as % starts a field code.
std::string execArgument(const std::string& arg) {
    static const std::string reserved = std::string(" \t\n\"'\\><~|&;$*?#()`");
    std::string out;
    const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
    if (quote) out += '"';
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

// The string escapes of a desktop-entry value, applied after (so outside) the Exec quoting.
std::string valueEscape(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
    return out;
}

std::string entryText(const LoginItemSettings& settings) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + valueEscape(settings.name) + "\n"
           "Exec=" + valueEscape(execArgument(settings.executable)) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// An entry switched off by the user's session settings (Hidden=true, or GNOME's
// X-GNOME-Autostart-enabled=false) is present but does not start the program.
bool entrySwitchedOff(const std::string& text) {
    bool inMainGroup = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto eq = line.find('=');
        if (!inMainGroup || eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

class XdgAutostartItem : public LoginItem {
public:
    explicit XdgAutostartItem(LoginItemSettings settings) : settings_(std::move(settings)) {}

    Status enable() override {
        if (settings_.executable.empty())
            return Status::failure("write autostart entry: the program's path is unknown");
        const std::string folder = autostartFolder();
        if (folder.empty()) return Status::failure("write autostart entry: no home folder");
        return posix_file::writeEntry(folder, entryPath(settings_.name), entryText(settings_), kEntry);
    }

    Status disable() override {
        const std::string path = entryPath(settings_.name);
        return path.empty() ? Status::success() : posix_file::removeEntry(path, kEntry);
    }

    Result<bool> isEnabled() override {
        const std::string path = entryPath(settings_.name);
        if (path.empty()) return Result<bool>::value(false);
        std::optional<std::string> content;
        if (std::string err = posix_file::readFile(path, content, kEntryLimit); !err.empty())
            return Result<bool>::failure("read autostart entry: " + err);
        return Result<bool>::value(content && !entrySwitchedOff(*content));
    }

private:
    LoginItemSettings settings_;
};

} // namespace

std::unique_ptr<LoginItem> createXdgLoginItem(const LoginItemSettings& settings) {
    return std::make_unique<XdgAutostartItem>(settings);
}

} // namespace glintdeck
