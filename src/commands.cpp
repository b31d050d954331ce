#include "commands.h"

namespace glintdeck {

// Placeholder seam: filled by the command work.
CommandHandler makeCommandHandler(Shell&, LoginItem&, SystemOpener&) {
    return [](CommandCall&) { return false; };
}

} // namespace glintdeck
