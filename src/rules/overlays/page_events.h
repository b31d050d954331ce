#pragma once

#include "page_vocabulary.h"

#include <array>
#include <string_view>

namespace glintdeck {

// How the shell carries an event from its emitter to each page that listens for it.
enum class Delivery {
    // Every emission, in the order emitted.
    everyOne,
    // A reading that is emitted at every pass whether it changed or not: a page hears one only
    // when it differs from the last one it heard, and one equal to the reading queued just before
    // it for the same pages is dropped before it is queued. Subscribing again, or a reload,
    // forgets what the page heard, so the next reading arrives.
    latestOnly,
};

struct PageEvent {
    const char* name;  // pages/events.js, through the header the build makes of it
    Delivery delivery = Delivery::everyOne;
};

// The events the program emits to the overlay pages. Every emission names its event from here,
// and the shell looks the delivery up here; the names are the pages' contract and never change.
namespace events {
// Emitted at every pass, to each overlay.
inline constexpr PageEvent kMouseUpdate{vocabulary::native::mouseUpdate, Delivery::latestOnly};
inline constexpr PageEvent kMouseWheel{vocabulary::native::mouseWheel};
inline constexpr PageEvent kKeysDown{vocabulary::native::keysDown};
inline constexpr PageEvent kKeysPressed{vocabulary::native::keysPressed};
inline constexpr PageEvent kToggleSpotlight{vocabulary::native::toggleSpotlight};
inline constexpr PageEvent kAnnotationMode{vocabulary::native::annotationMode};
inline constexpr PageEvent kPaintMode{vocabulary::native::paintMode};
inline constexpr PageEvent kClearAnnotations{vocabulary::native::clearAnnotations};

// The events delivered otherwise than every time; each of the others is.
inline constexpr std::array<PageEvent, 1> kNotEveryOne{kMouseUpdate};
} // namespace events

// An event's delivery by its name; a name not in the table is delivered every time.
constexpr Delivery deliveryOf(std::string_view name) {
    for (const PageEvent& event : events::kNotEveryOne)
        if (name == event.name) return event.delivery;
    return Delivery::everyOne;
}

} // namespace glintdeck
