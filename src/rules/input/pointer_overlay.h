#pragma once

#include <mutex>
#include <string>

namespace glintdeck {

// Which overlay holds the pointer: the one it was over at the latest mouse pass that found it over
// one (empty until then); between monitors, in a gap of the layout, it stays with the one it left.
// The mouse sampler thread is its only writer; the key sampler thread reads it to know where chips
// show. The start-up step owns it and hands it to both.
class PointerOverlay {
public:
    void set(const std::string& label);
    std::string get() const;

private:
    mutable std::mutex mutex_;
    std::string label_;
};

} // namespace glintdeck
