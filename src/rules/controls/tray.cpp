#include "controls/tray.h"

#include "controls/actions.h"
#include "app_config.h"

namespace glintdeck {

namespace {

constexpr const char* kTrayId = "main-tray";

constexpr const char* kItemPrefix = "tray-";

// The tray's layout; what each action item says and does is the action table's.
constexpr const char* kMenuActions[] = {"toggle", "spotlight", "clear", "settings", nullptr, "quit"};

// The item's text with the key in force, when its action has one.
std::string itemLabel(const Action& action, const ShortcutBindings& shortcuts) {
    const std::string key = shortcuts.keyText(action.id);
    return std::string(action.trayLabel) + (key.empty() ? "" : " (" + key + ")");
}

std::vector<TrayMenuItem> menuItems(const ShortcutBindings& shortcuts) {
    const TrayMenuItem separator{};
    std::vector<TrayMenuItem> items = {
        {"tray-about", std::string(config::kProductName) + " " + config::kVersion, false},
        separator,
    };
    for (const char* id : kMenuActions) {
        const Action* action = id ? actionById(id) : nullptr;
        items.push_back(action ? TrayMenuItem{kItemPrefix + std::string(action->id), itemLabel(*action, shortcuts), true}
                               : separator);
    }
    return items;
}

} // namespace

Status buildTray(Shell& shell, AppContext& context) {
    TraySpec tray;
    tray.id = kTrayId;
    tray.iconResource = config::kDefaultIconResource;
    tray.menuOnLeftClick = true;
    tray.menu = menuItems(context.shortcuts);

    if (Status s = shell.buildTray(tray, [&shell, &context](const std::string& id) { onTrayItem(shell, context, id); }); !s)
        return s;
    // A relabelling that fails leaves the item as it was.
    context.shortcuts.onChange([&shell, &context] {
        for (const char* id : kMenuActions)
            if (const Action* action = id ? actionById(id) : nullptr)
                shell.setTrayItemLabel(kItemPrefix + std::string(action->id), itemLabel(*action, context.shortcuts));
    });
    return Status::success();
}

void onTrayItem(Shell& shell, AppContext& context, const std::string& id) {
    if (id.rfind(kItemPrefix, 0) != 0) return;
    const Action* action = actionById(std::string_view(id).substr(std::char_traits<char>::length(kItemPrefix)));
    if (!action || !action->trayLabel) return;
    // The overlay items act only on an existing overlay; settings does not depend on it.
    if (action->needsOverlay && !shell.window(config::kOverlayLabel)) return;
    action->press(shell, context);
}

} // namespace glintdeck
