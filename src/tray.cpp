#include "tray.h"

#include "app_config.h"
#include "hotkeys.h"

#include <QImage>
#include <cstring>

namespace glintdeck {

namespace {

constexpr const char* kTrayId = "main-tray";

TrayMenuItem item(const char* id, const std::string& label, bool enabled = true) { return {id, label, enabled}; }

// The keys in the labels are text only: no item carries a shortcut of its own.
std::vector<TrayMenuItem> menuItems() {
    const TrayMenuItem separator{};
    const std::string productLine = std::string(config::kProductName) + " " + config::kVersion;
    return {
        item("tray-about", productLine, false),
        separator,
        item("tray-toggle", "Hiện / Ẩn overlay (F5)"),
        item("tray-spotlight", "Bật / tắt spotlight (F1)"),
        item("tray-clear", "Xoá hình vẽ + mũi tên (F4)"),
        item("tray-settings", "Settings… (F6)"),
        separator,
        item("tray-quit", "Quit"),
    };
}

} // namespace

Status buildTray(Shell& shell) {
    QImage icon(QString::fromUtf8(config::kDefaultIconResource));
    if (icon.isNull()) return Status::failure("default window icon must be present");
    // Straight (not premultiplied) alpha: the shell takes the bytes as they are.
    icon = icon.convertToFormat(QImage::Format_RGBA8888);

    TraySpec tray;
    tray.id = kTrayId;
    tray.iconWidth = icon.width();
    tray.iconHeight = icon.height();
    const size_t rowBytes = static_cast<size_t>(icon.width()) * 4;
    tray.iconRgba.resize(rowBytes * static_cast<size_t>(icon.height()));
    for (int y = 0; y < icon.height(); ++y)
        std::memcpy(tray.iconRgba.data() + rowBytes * static_cast<size_t>(y), icon.constScanLine(y), rowBytes);
    tray.menuOnLeftClick = true;
    tray.menu = menuItems();

    return shell.buildTray(tray, [&shell](const std::string& id) { onTrayItem(shell, id); });
}

void onTrayItem(Shell& shell, const std::string& id) {
    // The overlay items act only on an existing overlay; settings does not depend on it.
    const bool haveOverlay = shell.window("main") != nullptr;
    if (id == "tray-toggle") {
        if (haveOverlay) toggleOverlayVisibility(shell);
    } else if (id == "tray-spotlight") {
        if (haveOverlay) toggleSpotlight(shell);
    } else if (id == "tray-clear") {
        if (haveOverlay) clearDrawings(shell);
    } else if (id == "tray-settings") {
        openSettings(shell);
    } else if (id == "tray-quit") {
        shell.requestExit(0);
    }
}

} // namespace glintdeck
