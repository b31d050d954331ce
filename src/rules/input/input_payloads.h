#pragma once

#include "base/json_writer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glintdeck {

// The payload of `mouse-update`; x and y always hold whole values.
struct MouseUpdate {
    double x = 0;
    double y = 0;
    bool left = false;
    bool right = false;
    bool middle = false;
};

// A root-window position in the overlay's logical pixels: the primary monitor's origin removed,
// then divided by the overlay's device pixel ratio.
void rootToOverlay(double rootX, double rootY, int32_t originX, int32_t originY, double pixelRatio, double& x,
                   double& y);

// A coordinate as the payload carries it: truncated toward zero to a 32-bit signed integer
// (saturatingCast), back as a double.
double payloadCoordinate(double v);

// {"x":523.0,"y":-12.0,"left":true,"right":false,"middle":false}, members in this order.
std::string mouseUpdateJson(const MouseUpdate& update);
// Whether the page that hears a key event shows chips of it; a page that does not still learns
// what is held.
enum class Chips { Shown, Hidden };
// {"keys":["⌘","C"]}, the payload of `keys-pressed` and of `keys-down` (which may be empty);
// {"keys":["⌘","C"],"chips":false} for a page that shows no chips of it.
std::string keysPressedJson(const std::vector<std::string_view>& labels, Chips chips = Chips::Shown);
// {"dx":0,"dy":-2}: wheel steps, whole numbers.
std::string mouseWheelJson(int dx, int dy);

} // namespace glintdeck
