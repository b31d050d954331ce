#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace glintdeck {

// Which navigations that a page may not make itself go to the system opener instead. Only what
// the user asked for: a link of the page itself (not of a frame in it) to a web address (http,
// https), followed within kActivation of the user's click or key in that window, one navigation
// for each click or key, and at most one a second. The engine calls a script's navigation a
// link click too, so the user's own input in the window is what tells them apart. Everything
// else is dropped without a word.
class NavigationHandover {
public:
    using Clock = std::chrono::steady_clock;

    struct Request {
        std::string address;
        bool mainFrame = false;
        bool linkClicked = false;
        // The latest mouse click or activating key (Return, Enter, Space) the window received.
        std::optional<Clock::time_point> userInput;
    };

    // Whether this refused navigation goes to the opener; a handed-over one uses up its input
    // and starts the pause.
    bool admit(const Request& request, Clock::time_point now);

    static constexpr std::chrono::milliseconds kActivation{5000};
    static constexpr std::chrono::milliseconds kPause{1000};

private:
    std::optional<Clock::time_point> lastHandover_;
    std::optional<Clock::time_point> usedInput_;
};

} // namespace glintdeck
