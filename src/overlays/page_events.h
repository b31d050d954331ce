#pragma once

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
    const char* name;  // as the overlay page listens for it (pages/events.js)
    Delivery delivery;
};

// The events the program emits to the overlay pages. Every emission names its event from here,
// and the shell looks the delivery up here; the names are the pages' contract and never change.
namespace events {
inline constexpr PageEvent kMouseUpdate{"mouse-update", Delivery::latestOnly};  // every pass, per overlay
inline constexpr PageEvent kMouseWheel{"mouse-wheel", Delivery::everyOne};
inline constexpr PageEvent kKeysDown{"keys-down", Delivery::everyOne};
inline constexpr PageEvent kKeysPressed{"keys-pressed", Delivery::everyOne};
inline constexpr PageEvent kToggleSpotlight{"toggle-spotlight", Delivery::everyOne};
inline constexpr PageEvent kAnnotationMode{"annotation-mode", Delivery::everyOne};
inline constexpr PageEvent kPaintMode{"paint-mode", Delivery::everyOne};
inline constexpr PageEvent kClearAnnotations{"clear-annotations", Delivery::everyOne};

inline constexpr std::array<PageEvent, 8> kAll{kMouseUpdate,     kMouseWheel,     kKeysDown,  kKeysPressed,
                                               kToggleSpotlight, kAnnotationMode, kPaintMode, kClearAnnotations};
} // namespace events

// An event's delivery by its name; a name not in the table is delivered every time.
constexpr Delivery deliveryOf(std::string_view name) {
    for (const PageEvent& event : events::kAll)
        if (name == event.name) return event.delivery;
    return Delivery::everyOne;
}

} // namespace glintdeck
