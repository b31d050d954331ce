#include "shell/navigation_handover.h"

#include <QString>
#include <QUrl>

namespace glintdeck {

bool NavigationHandover::admit(const Request& request, Clock::time_point now) {
    if (!request.mainFrame || !request.linkClicked) return false;
    const QString scheme = QUrl(QString::fromStdString(request.address)).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    const std::optional<Clock::time_point>& input = request.userInput;
    if (!input || *input > now || now - *input > kActivation) return false;
    if (usedInput_ && *input <= *usedInput_) return false;
    if (lastHandover_ && now - *lastHandover_ < kPause) return false;
    lastHandover_ = now;
    usedInput_ = *input;
    return true;
}

} // namespace glintdeck
