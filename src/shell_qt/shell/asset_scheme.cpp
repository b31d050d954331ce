#include "shell/asset_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace glintdeck {

void registerAssetScheme() {
    QWebEngineUrlScheme scheme(kAssetScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // Secure and CORS-enabled so the three pages form one origin with the web features a secure
    // context has (the broadcast channel among them). No local access: the pages need no file.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

bool isOwnPageAddress(const QUrl& url) {
    return url.scheme() == QLatin1String(kAssetScheme) && url.host() == QLatin1String(kAssetHost);
}

QString assetResourcePath(const QUrl& url) {
    if (!isOwnPageAddress(url)) return {};
    QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty() || path == QLatin1String("/")) path = QStringLiteral("/index.html");
    // Only files below pages/ are served; a dot-dot segment could climb into other resources.
    const auto segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A path of slashes alone would name the folder of the pages.
    if (segments.isEmpty()) return {};
    for (const QString& s : segments)
        if (s == QLatin1String("..") || s == QLatin1String(".")) return {};
    return QStringLiteral(":/pages/") + segments.join(QLatin1Char('/'));
}

namespace {
QByteArray mimeFor(const QString& path) {
    if (path.endsWith(QLatin1String(".html"))) return "text/html";
    if (path.endsWith(QLatin1String(".js"))) return "text/javascript";
    if (path.endsWith(QLatin1String(".css"))) return "text/css";
    if (path.endsWith(QLatin1String(".png"))) return "image/png";
    if (path.endsWith(QLatin1String(".svg"))) return "image/svg+xml";
    return "application/octet-stream";
}
} // namespace

std::optional<Asset> loadAsset(const QUrl& url) {
    const QString path = assetResourcePath(url);
    // Folders among the resources open as empty files: only a file is an answer.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return Asset{mimeFor(path), file.readAll()};
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    std::optional<Asset> asset = loadAsset(job->requestUrl());
    if (!asset) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(asset->content);
    buffer->open(QIODevice::ReadOnly);
    job->reply(asset->mimeType, buffer);
}

void OwnPagesOnly::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!isOwnPageAddress(info.requestUrl())) info.block(true);
}

} // namespace glintdeck
