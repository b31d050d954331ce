#include "qt/external_address.h"

#include <QString>
#include <QUrl>

namespace glintdeck {

namespace {

constexpr const char* kRefusal = "only web addresses (http, https) are opened";

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

Status checkExternalAddress(const std::string& address, const std::set<std::string>& otherSchemes) {
    if (address.empty() || !isAsciiLetter(address.front())) return Status::failure(kRefusal);
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7f) return Status::failure(kRefusal);
    const QUrl url(QString::fromStdString(address), QUrl::TolerantMode);
    if (!url.isValid()) return Status::failure(kRefusal);
    const std::string scheme = url.scheme().toLower().toStdString();
    if (scheme == "http" || scheme == "https") {
        if (url.host().isEmpty()) return Status::failure(kRefusal);
        return Status::success();
    }
    if (!scheme.empty() && otherSchemes.count(scheme) > 0) return Status::success();
    return Status::failure(kRefusal);
}

} // namespace glintdeck
