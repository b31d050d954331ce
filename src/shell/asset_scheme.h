#pragma once

#include <QWebEngineUrlSchemeHandler>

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

// The resource path for an asset URL, or empty when the URL names nothing we serve.
QString assetResourcePath(const QUrl& url);

// Whether a page may navigate to `url` inside its own view: only our own pages may. Any other
// address is refused there and handed to the system opener instead.
bool isOwnPageAddress(const QUrl& url);

} // namespace glintdeck
