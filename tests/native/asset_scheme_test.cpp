#include "shell/asset_scheme.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace glintdeck::test {
namespace {

// What the scheme handler answers: the compiled-in resource it serves, or nothing (not found).
QString served(const QUrl& url) {
    const std::optional<Asset> asset = loadAsset(url);
    if (!asset) return {};
    const QString path = assetResourcePath(url);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(asset->content, file.readAll()) << path.toStdString();
    return path;
}

TEST(AssetScheme, ServesOnlyPagesBelowItsRoot) {
    struct Case {
        const char* url;
        const char* resource;  // empty: nothing is served
    };
    const Case cases[] = {
        {"glintdeck://app/index.html", ":/pages/index.html"},
        {"glintdeck://app/settings.html?tab=misc#top", ":/pages/settings.html"},
        {"glintdeck://app/src/main/overlay.js", ":/pages/src/main/overlay.js"},
        {"glintdeck://app/src//main/overlay.js", ":/pages/src/main/overlay.js"},
        // An empty path is the overlay page.
        {"glintdeck://app", ":/pages/index.html"},
        {"glintdeck://app/", ":/pages/index.html"},
        // Dot segments, plain or encoded in either case, never climb to the other resources
        // (the bridge script, the icons) that live beside the pages.
        {"glintdeck://app/../shell/page_bridge.js", ""},
        {"glintdeck://app/%2e%2e/shell/page_bridge.js", ""},
        {"glintdeck://app/%2E%2E/icons/32x32.png", ""},
        {"glintdeck://app/.%2E/icons/32x32.png", ""},
        {"glintdeck://app/..%2Fshell%2Fpage_bridge.js", ""},
        {"glintdeck://app/src/../../shell/page_bridge.js", ""},
        {"glintdeck://app/./index.html", ""},
        {"glintdeck://app/%2e/index.html", ""},
        // A backslash is no separator here: it names no file.
        {"glintdeck://app/..%5Cshell%5Cpage_bridge.js", ""},
        {"glintdeck://app/src%5Cmain%5Coverlay.js", ""},
        // Folders are no files: slashes alone name the pages' own folder.
        {"glintdeck://app//", ""},
        {"glintdeck://app///", ""},
        {"glintdeck://app/src", ""},
        {"glintdeck://app/src/", ""},
        {"glintdeck://app/src/main/", ""},
        // Absolute paths stay below the pages.
        {"glintdeck://app//etc/passwd", ""},
        {"glintdeck://app/%2Fetc%2Fpasswd", ""},
        {"glintdeck://app/:/shell/page_bridge.js", ""},
        // Unknown files, hosts and schemes.
        {"glintdeck://app/missing.html", ""},
        {"glintdeck://app/pages/index.html", ""},
        {"glintdeck://other/index.html", ""},
        {"glintdeck://app.example/index.html", ""},
        {"file:///etc/passwd", ""},
        {"https://app/index.html", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(served(QUrl(QString::fromUtf8(c.url))).toStdString(), c.resource) << c.url;
}

TEST(AssetScheme, OnlyOurOwnPagesMayBeShownInAView) {
    struct Case {
        const char* url;
        bool own;
    };
    const Case cases[] = {
        {"glintdeck://app/", true},
        {"glintdeck://app/settings.html", true},
        {"glintdeck://app/onboarding.html?x=1#y", true},
        // Still our origin: the scheme, not the navigation, refuses what it does not serve.
        {"glintdeck://app/../x", true},
        {"GLINTDECK://APP/index.html", true},
        {"glintdeck://other/", false},
        {"glintdeck://app.example.invalid/", false},
        {"glintdeck://app@example.invalid/", false},
        {"glintdeck:app/index.html", false},
        {"https://example.invalid/", false},
        {"http://app/", false},
        {"file:///etc/passwd", false},
        {"about:blank", false},
        {"data:text/html,hi", false},
        {"javascript:alert(1)", false},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isOwnPageAddress(QUrl(QString::fromUtf8(c.url))), c.own) << c.url;
}

} // namespace
} // namespace glintdeck::test
