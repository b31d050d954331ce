#include "shell/shortcut_delivery.h"

#include "shell/main_thread.h"

#include <memory>

namespace glintdeck {

ShortcutHandler deliverOnMainThread(ShortcutHandler handler) {
    auto shared = std::make_shared<ShortcutHandler>(std::move(handler));
    return [shared](const Shortcut& shortcut, ShortcutState state) {
        // Without an application there is no main thread to act on and nothing a key could do.
        postToMainThread([shared, shortcut, state] { (*shared)(shortcut, state); });
    };
}

} // namespace glintdeck
