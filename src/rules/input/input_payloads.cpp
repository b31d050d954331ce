#include "input/input_payloads.h"

#include "overlays/overlay_frame.h"
#include "base/saturate.h"


namespace glintdeck {

void rootToOverlay(double rootX, double rootY, int32_t originX, int32_t originY, double pixelRatio, double& x,
                   double& y) {
    const double ratio = usablePixelRatio(pixelRatio);
    x = (rootX - originX) / ratio;
    y = (rootY - originY) / ratio;
}

double payloadCoordinate(double v) { return static_cast<double>(saturatingCast<int32_t>(v)); }

std::string mouseUpdateJson(const MouseUpdate& u) {
    JsonWriter json;
    json.beginObject();
    json.key("x").number(u.x).key("y").number(u.y);
    json.key("left").boolean(u.left).key("right").boolean(u.right).key("middle").boolean(u.middle);
    return json.endObject().take();
}

std::string keysPressedJson(const std::vector<std::string_view>& labels, Chips chips) {
    JsonWriter json;
    json.beginObject().key("keys").beginArray();
    for (std::string_view label : labels) json.value(label);
    json.endArray();
    if (chips == Chips::Hidden) json.key("chips").boolean(false);
    return json.endObject().take();
}

std::string mouseWheelJson(int dx, int dy) {
    return JsonWriter().beginObject().key("dx").integer(dx).key("dy").integer(dy).endObject().take();
}

} // namespace glintdeck
