/*
 * Turns mouse and key input into JSON text for the page, building it by hand with jsonNumber and
 * jsonString. rootToOverlay and payloadCoordinate prepare positions beforehand; the builders do
 * not convert or round what they are given.
 */
#include "input/input_payloads.h"

#include "overlays/overlay_frame.h"
#include "base/saturate.h"

#include <charconv>
#include <cmath>

namespace glintdeck {

void rootToOverlay(double rootX, double rootY, int32_t originX, int32_t originY, double pixelRatio, double& x,
                   double& y) {
    const double ratio = usablePixelRatio(pixelRatio);
    // The origin is in root pixels, so it is removed before the division: root 1500, origin 100
    // and ratio 2 give 700.
    x = (rootX - originX) / ratio;
    y = (rootY - originY) / ratio;
}

double payloadCoordinate(double v) { return static_cast<double>(saturatingCast<int32_t>(v)); }

std::string jsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    // Fixed notation: the general shortest form would write a million as "1e+06".
    char buf[400];
    // The longest fixed form of a double runs to well over 300 characters and fits the buffer.
    // to_chars writes no terminating zero, hence the end pointer below.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string text(buf, r.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string jsonString(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string mouseUpdateJson(const MouseUpdate& u) {
    auto flag = [](bool b) { return b ? "true" : "false"; };
    std::string out = "{\"x\":";
    out += jsonNumber(u.x);
    out += ",\"y\":";
    out += jsonNumber(u.y);
    out += ",\"left\":";
    out += flag(u.left);
    out += ",\"right\":";
    out += flag(u.right);
    out += ",\"middle\":";
    out += flag(u.middle);
    out += '}';
    return out;
}

std::string keysPressedJson(const std::vector<std::string_view>& labels, Chips chips) {
    std::string out = "{\"keys\":[";
    for (size_t i = 0; i < labels.size(); ++i) {
        if (i) out += ',';
        out += jsonString(labels[i]);
    }
    out += ']';
    // The member is written only to hide chips, so a page must take its absence as shown.
    if (chips == Chips::Hidden) out += ",\"chips\":false";
    out += '}';
    return out;
}

std::string mouseWheelJson(int dx, int dy) {
    return "{\"dx\":" + std::to_string(dx) + ",\"dy\":" + std::to_string(dy) + "}";
}

} // namespace glintdeck
