#pragma once

#include "platform/global_shortcuts.h"

#include <QDBusConnection>

#include <memory>
#include <string>

namespace glintdeck {

// Global shortcuts held by KDE's KGlobalAccel over the session bus: one component named after the
// program, one action per key it holds. KGlobalAccel delivers press and release of a held key to
// its holder alone (the focused window does not get it) and refuses a key another component
// holds, which is reported as taken, as a refused grab is on X11. Every action is removed from
// the component when the service ends.
std::unique_ptr<GlobalShortcuts> createKGlobalAccelShortcuts(QDBusConnection bus, std::string component,
                                                              ShortcutHandler handler);

// Takes every key the service holds out of KGlobalAccel now, for a program about to end without
// destroying it. Nothing for a service of another kind.
void releaseKGlobalAccelShortcuts(GlobalShortcuts& shortcuts);

// The key as KGlobalAccel's key sequences hold it (Qt's key code and modifier bits), 0 for a key
// name the program does not know.
int kglobalaccelKeyCode(const Shortcut& shortcut);

} // namespace glintdeck
