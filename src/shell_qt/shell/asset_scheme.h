#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <optional>

namespace glintdeck {

inline constexpr const char* kAssetScheme = "glintdeck";
inline constexpr const char* kAssetHost = "app";

// Must run before the application object exists: schemes are fixed when the engine starts.
void registerAssetScheme();

// Serves glintdeck://app/<path> from the pages compiled into the program.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Refuses every request of the pages' profile that leaves our own pages: the pages load only
// what is compiled in, whatever a script in them asks for.
class OwnPagesOnly : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

// The resource path for an asset URL, or empty when the URL names nothing we serve.
QString assetResourcePath(const QUrl& url);

struct Asset {
    QByteArray mimeType;
    QByteArray content;
};
// What the scheme handler answers for `url`: a compiled-in page file, or nothing (not found).
std::optional<Asset> loadAsset(const QUrl& url);

// Whether a page may navigate to `url` inside its own view: only our own pages may. Any other
// address is refused there; the shell decides whether the system opens it instead.
bool isOwnPageAddress(const QUrl& url);

} // namespace glintdeck
