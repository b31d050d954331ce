// The desktops' own code against the program's D-Bus interface file: every call the KWin script and
// the GNOME Shell extension make names a method of the file, with the file's argument types as the
// call puts them on the bus, and every member of the file has a caller. The adaptor the service
// runs is generated from the same file, so a method renamed, or an argument added or retyped, on
// either side fails here rather than on a desktop.
#include "dbus/desktop_service.h"

#include <QDBusMetaType>
#include <QMetaType>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QPoint>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace glintdeck {
namespace {

const QString kSourceDir = QStringLiteral(GLINTDECK_SOURCE_DIR);

QString readSource(const QString& relative) {
    QFile file(kSourceDir + QLatin1Char('/') + relative);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
    return QString::fromUtf8(file.readAll());
}

// -- the interface file

struct Member {
    bool signal = false;
    std::string in;   // the signature of the arguments sent: a method's in arguments, a signal's
    std::string out;  // a method's answer
};

struct Interface {
    std::string name;
    std::map<std::string, Member> members;
};

Interface readInterface() {
    Interface interface;
    QXmlStreamReader xml(readSource(QStringLiteral("src/platform_dbus/dbus/com.oxlen.glintdeck.Desktop.xml")));
    std::string current;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto attribute = [&](const char* name) { return xml.attributes().value(QLatin1String(name)).toString().toStdString(); };
        if (xml.name() == QLatin1String("interface")) {
            EXPECT_TRUE(interface.name.empty()) << "one interface a file";
            interface.name = attribute("name");
        } else if (xml.name() == QLatin1String("method") || xml.name() == QLatin1String("signal")) {
            current = attribute("name");
            EXPECT_FALSE(interface.members.count(current)) << current << " is declared twice";
            interface.members[current].signal = xml.name() == QLatin1String("signal");
        } else if (xml.name() == QLatin1String("arg")) {
            Member& member = interface.members[current];
            (attribute("direction") == "out" ? member.out : member.in) += attribute("type");
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return interface;
}

// -- JavaScript, as tokens

struct Token {
    enum Kind { Name, String, Punct } kind;
    std::string text;  // a string's value without its quotes
};

// Enough of JavaScript to find calls of a known form: names, string literals, one-character
// punctuation; comments, numbers and regular expressions are skipped (a regular expression can
// hold a quote that would otherwise open a string).
std::vector<Token> tokenise(const QString& source) {
    const std::string s = source.toStdString();
    std::vector<Token> tokens;
    const auto regexMayStart = [&] {
        if (tokens.empty()) return true;
        const Token& last = tokens.back();
        if (last.kind == Token::Name) return last.text == "return" || last.text == "typeof";
        return last.kind == Token::Punct && std::string("(,=:[!&|?{};+-*%<>~^").find(last.text) != std::string::npos;
    };
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i) + 2;
        } else if (c == '\'' || c == '"' || c == '`') {
            std::string text;
            for (++i; i < s.size() && s[i] != c; ++i) {
                if (s[i] == '\\') ++i;
                text += s[i];
            }
            ++i;
            tokens.push_back({Token::String, text});
        } else if (c == '/' && regexMayStart()) {
            bool inClass = false;
            for (++i; i < s.size() && (inClass || s[i] != '/'); ++i) {
                if (s[i] == '\\') ++i;
                else if (s[i] == '[') inClass = true;
                else if (s[i] == ']') inClass = false;
            }
            ++i;
            while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;  // flags
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            size_t end = i;
            while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_' || s[end] == '$')) ++end;
            tokens.push_back({Token::Name, s.substr(i, end - i)});
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
        } else {
            tokens.push_back({Token::Punct, std::string(1, c)});
            ++i;
        }
        if (i == std::string::npos) break;
    }
    return tokens;
}

// Whether tokens from `at` read as `pattern`: each entry a name or one punctuation character to
// match, or "''" for any string literal.
// (Views, not strings: GCC 16 warns falsely of a free of a non-heap object when a list of short
// strings is built for each call.)
bool reads(const std::vector<Token>& tokens, size_t at, std::initializer_list<std::string_view> pattern) {
    if (at + pattern.size() > tokens.size()) return false;
    for (const std::string_view wanted : pattern) {
        const Token& token = tokens[at++];
        if (wanted == "''" ? token.kind != Token::String : token.kind == Token::String || token.text != wanted)
            return false;
    }
    return true;
}

// The string a constant is declared with (`const NAME = '...'` or `var NAME = '...'`).
std::string constantIn(const std::vector<Token>& tokens, const std::string& name) {
    for (size_t i = 0; i + 2 < tokens.size(); ++i)
        if (reads(tokens, i, {name, "=", "''"})) return tokens[i + 2].text;
    return {};
}

// -- the GNOME Shell extension

// A call as the extension writes it: `_call('Method', '(sig)', [...])` sends a report with that
// GVariant type; `_ask('Method', ([a, b]) => ...)` asks with no arguments and unpacks the answer.
struct ExtensionCall {
    std::string file;
    std::string method;
    std::string in;      // the GVariant tuple's contents
    int answers = -1;    // how many values the answer is unpacked into; -1 for a report
};

struct ExtensionUse {
    std::vector<ExtensionCall> calls;
    std::set<std::string> signals;      // the signals it tells apart
    std::set<std::string> quietWhenLocked;  // REPORTS: the methods not called while the screen is locked
    int directCalls = 0;                // connection.call(...) sites that name INTERFACE
};

ExtensionUse readExtension(const Interface& interface) {
    ExtensionUse use;
    const QString root = kSourceDir + QStringLiteral("/gnome-shell-extension");
    QStringList files;
    for (const QString& dir : {root, root + QStringLiteral("/legacy")})
        for (const QString& name : QDir(dir).entryList({QStringLiteral("*.js")}, QDir::Files))
            files << QDir(root).relativeFilePath(dir + QLatin1Char('/') + name);
    EXPECT_TRUE(files.contains(QStringLiteral("glintdeck.js"))) << files.join(' ').toStdString();
    for (const QString& file : files) {
        const std::vector<Token> t = tokenise(readSource(QStringLiteral("gnome-shell-extension/") + file));
        const std::string named = constantIn(t, "INTERFACE");
        if (!named.empty()) {
            EXPECT_EQ(named, interface.name) << file.toStdString();
        }
        for (size_t i = 0; i < t.size(); ++i) {
            if (reads(t, i, {".", "_call", "(", "''", ",", "''"})) {
                std::string type = t[i + 5].text;
                EXPECT_TRUE(type.size() >= 2 && type.front() == '(' && type.back() == ')')
                    << t[i + 3].text << ": a call's arguments are one tuple, not " << type;
                use.calls.push_back({file.toStdString(), t[i + 3].text, type.substr(1, type.size() - 2), -1});
            } else if (reads(t, i, {".", "_ask", "(", "''", ",", "(", "["})) {
                int answers = 0;
                for (size_t k = i + 7; k < t.size() && t[k].text != "]"; ++k) answers += t[k].kind == Token::Name;
                use.calls.push_back({file.toStdString(), t[i + 3].text, "", answers});
            } else if (reads(t, i, {"signal", "=", "=", "=", "''"})) {
                use.signals.insert(t[i + 4].text);
            } else if (reads(t, i, {"REPORTS", "=", "new", "Set", "(", "["})) {
                for (size_t k = i + 6; k < t.size() && t[k].text != "]"; ++k)
                    if (t[k].kind == Token::String) use.quietWhenLocked.insert(t[k].text);
            } else if (reads(t, i, {".", "call", "("})) {
                for (size_t k = i + 3; k < t.size() && t[k].text != ")" && t[k].text != ";"; ++k)
                    if (t[k].kind == Token::Name && t[k].text == "INTERFACE") ++use.directCalls;
            }
        }
    }
    return use;
}

// -- the KWin script, run

// The script run in a JavaScript engine as KWin runs it, over a fake workspace and a callDBus that
// hands its arguments over as KWin's does (each one's QJSValue::toVariant(), a function last being
// the answer's callback); the test then drives the workspace's signals.
const char* const kFakeKWin = R"(
var signal = function () {
    var handlers = [];
    return {
        connect: function (f) { handlers.push(f); },
        disconnect: function (f) { var at = handlers.indexOf(f); if (at >= 0) handlers.splice(at, 1); },
        fire: function () { var a = arguments; handlers.slice().forEach(function (f) { f.apply(null, a); }); },
    };
};
var dbusCalls = [];
var callDBus = function () {
    var args = Array.prototype.slice.call(arguments);
    var callback = typeof args[args.length - 1] === 'function' ? args.pop() : null;
    dbusCalls.push({ service: args[0], path: args[1], iface: args[2], method: args[3], args: args.slice(4), callback: callback });
};
var makeWindow = function (resourceClass, caption) {
    var w = { resourceClass: resourceClass, caption: caption, keepAbove: false, skipTaskbar: false, skipPager: false,
              skipSwitcher: false, onAllDesktops: false, frameGeometry: { x: 0, y: 0, width: 10, height: 10 },
              output: {}, screen: 0 };
    ['captionChanged', 'frameGeometryChanged', 'keepAboveChanged', 'desktopChanged', 'outputChanged']
        .forEach(function (name) { w[name] = signal(); });
    return w;
};
var terminal = makeWindow('org.kde.konsole', 'Terminal');
var overlay = makeWindow('com.oxlen.glintdeck', 'Oxlen Glintdeck');
var KWin = { FullScreenArea: 2 };
var workspace = {
    windowAdded: signal(), windowActivated: signal(), windowRemoved: signal(), cursorPosChanged: signal(),
    clientAdded: signal(), clientActivated: signal(), clientRemoved: signal(),
    activeWindow: terminal, activeClient: terminal, currentDesktop: 1,
    clientArea: function () { return { x: 0, y: 0, width: 1920, height: 1080 }; },
};
Object.defineProperty(workspace, 'cursorPos', { get: function () { return cursorPoint; } });
if (plasma6) workspace.windowList = function () { return [terminal, overlay]; };
else workspace.clientList = function () { return [terminal, overlay]; };
var signals = function (name5, name6) { return plasma6 ? workspace[name6] : workspace[name5]; };
)";

struct ScriptCall {
    std::string service, path, iface, method, in;
    bool answered = false;  // it passes a callback for the answer
};

std::vector<ScriptCall> runKWinScript(bool plasma6) {
    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("plasma6"), plasma6);
    // KWin's own pointer is a QPoint: its coordinates reach the script as the engine gives a C++ int.
    engine.globalObject().setProperty(QStringLiteral("cursorPoint"), engine.toScriptValue(QPoint(719, 449)));
    const auto run = [&](const QString& code, const QString& name) {
        const QJSValue result = engine.evaluate(code, name);
        EXPECT_FALSE(result.isError()) << name.toStdString() << ":" << result.property("lineNumber").toInt() << ": "
                                       << result.toString().toStdString();
    };
    run(QString::fromLatin1(kFakeKWin), QStringLiteral("fake_kwin.js"));
    run(readSource(QStringLiteral("src/platform_kde/kde/kwin_script.js")), QStringLiteral("kwin_script.js"));
    // What a session brings: the focus moving to the overlay and back, the pointer moving, a title
    // changing, the focused window closing.
    run(QStringLiteral("signals('clientActivated', 'windowActivated').fire(overlay);"
                       "signals('clientActivated', 'windowActivated').fire(terminal);"
                       "workspace.cursorPosChanged.fire();"
                       "terminal.caption = 'vim'; terminal.captionChanged.fire();"
                       "signals('clientRemoved', 'windowRemoved').fire(terminal);"),
        QStringLiteral("session.js"));

    std::vector<ScriptCall> calls;
    const QJSValue recorded = engine.globalObject().property(QStringLiteral("dbusCalls"));
    for (int i = 0, n = recorded.property(QStringLiteral("length")).toInt(); i < n; ++i) {
        const QJSValue call = recorded.property(i);
        ScriptCall seen{call.property("service").toString().toStdString(), call.property("path").toString().toStdString(),
                        call.property("iface").toString().toStdString(), call.property("method").toString().toStdString(),
                        "", call.property("callback").isCallable()};
        const QJSValue args = call.property("args");
        for (int k = 0, m = args.property(QStringLiteral("length")).toInt(); k < m; ++k) {
            const QVariant value = args.property(k).toVariant();
            const char* type = QDBusMetaType::typeToSignature(value.metaType());
            seen.in += type ? type : "?";
        }
        calls.push_back(seen);
    }
    return calls;
}

// The methods a script's source names in its calls: tell('Method', ...) and
// callDBus(SERVICE, OBJECT, INTERFACE, 'Method', ...).
std::set<std::string> methodsNamedIn(const std::vector<Token>& t) {
    std::set<std::string> named;
    for (size_t i = 0; i < t.size(); ++i) {
        if (reads(t, i, {"tell", "(", "''"})) named.insert(t[i + 2].text);
        if (reads(t, i, {"callDBus", "(", "SERVICE", ",", "OBJECT", ",", "INTERFACE", ",", "''"})) named.insert(t[i + 8].text);
    }
    return named;
}

// -- the checks

// How many values a D-Bus signature holds ("as" one, "sb" two).
int completeTypes(const std::string& signature) {
    int count = 0;
    int depth = 0;
    for (const char c : signature) {
        if (c == '(' || c == '{') ++depth;
        else if (c == ')' || c == '}') --depth;
        if (depth == 0 && c != 'a') ++count;
    }
    return count;
}

class DesktopInterfaceTest : public ::testing::Test {
protected:
    const Interface interface = readInterface();
    const std::map<std::string, Member>& members = interface.members;

    void expectMethod(const std::string& where, const std::string& method, const std::string& in) {
        const auto found = members.find(method);
        ASSERT_TRUE(found != members.end() && !found->second.signal)
            << where << " calls " << method << ", which the interface file has no method of";
        EXPECT_EQ(in, found->second.in) << where << " calls " << method << " with other arguments than the file's";
    }
};

// The name the service's native tests call it by is the file's.
TEST_F(DesktopInterfaceTest, TheFileDeclaresTheInterfaceTheServiceNames) {
    EXPECT_EQ(interface.name, kDesktopServiceInterface);
    for (const auto& [name, member] : members) EXPECT_FALSE(member.signal && !member.out.empty()) << name;
}

TEST_F(DesktopInterfaceTest, EveryCallOfTheGnomeExtensionMatchesAMethodOfTheFile) {
    const ExtensionUse use = readExtension(interface);
    ASSERT_FALSE(use.calls.empty());
    // Every call goes through the two helpers that the checks below read.
    EXPECT_EQ(use.directCalls, 2) << "a call to the program's interface outside _call and _ask";
    for (const ExtensionCall& call : use.calls) {
        SCOPED_TRACE(call.file + ": " + call.method);
        expectMethod(call.file, call.method, call.in);
        if (call.answers >= 0) {
            const auto found = members.find(call.method);
            if (found != members.end()) {
                EXPECT_EQ(call.answers, completeTypes(found->second.out)) << "the answer is unpacked into other values than the file's";
            }
        }
    }
    ASSERT_FALSE(use.signals.empty());
    for (const std::string& signal : use.signals) {
        const auto found = members.find(signal);
        ASSERT_TRUE(found != members.end() && found->second.signal) << "the extension hears " << signal << ", not a signal of the file";
        // _onSignal unpacks one value of every signal.
        EXPECT_EQ(completeTypes(found->second.in), 1) << signal;
    }
    ASSERT_FALSE(use.quietWhenLocked.empty());
    for (const std::string& method : use.quietWhenLocked) {
        const auto found = members.find(method);
        EXPECT_TRUE(found != members.end() && !found->second.signal) << "REPORTS names " << method << ", not a method of the file";
    }
}

TEST_F(DesktopInterfaceTest, EveryCallOfTheKWinScriptMatchesAMethodOfTheFileAsKWinSendsIt) {
    const std::set<std::string> named = methodsNamedIn(tokenise(readSource(QStringLiteral("src/platform_kde/kde/kwin_script.js"))));
    ASSERT_FALSE(named.empty());
    for (const bool plasma6 : {false, true}) {
        SCOPED_TRACE(plasma6 ? "Plasma 6" : "KWin 5.27");
        const std::vector<ScriptCall> calls = runKWinScript(plasma6);
        std::set<std::string> seen;
        for (const ScriptCall& call : calls) {
            SCOPED_TRACE(call.method);
            EXPECT_EQ(call.service, "com.oxlen.glintdeck");
            EXPECT_EQ(call.path, "/com/oxlen/glintdeck");
            EXPECT_EQ(call.iface, interface.name);
            expectMethod("the KWin script", call.method, call.in);
            const auto found = members.find(call.method);
            if (found != members.end()) {
                EXPECT_EQ(call.answered, !found->second.out.empty()) << "a callback for an answer";
            }
            seen.insert(call.method);
        }
        // The session above reaches every call the script makes.
        EXPECT_EQ(seen, named);
    }
}

// A member that no desktop's code uses is dead weight, or a caller that lost its call.
TEST_F(DesktopInterfaceTest, EveryMemberOfTheFileHasACaller) {
    std::set<std::string> used;
    const ExtensionUse use = readExtension(interface);
    for (const ExtensionCall& call : use.calls) used.insert(call.method);
    used.insert(use.signals.begin(), use.signals.end());
    for (const ScriptCall& call : runKWinScript(true)) used.insert(call.method);
    for (const auto& [name, member] : members) EXPECT_TRUE(used.count(name)) << name << " has no caller";
}

} // namespace
} // namespace glintdeck
