#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace glintdeck {

// One pass of a sampler over its source; false once that source is gone for good.
using SamplerPass = std::function<bool()>;
// Run on the sampler's own thread before anything else: makes the sampler's source there and binds
// it into the pass. An empty pass when there is no source (no input to read here).
using SamplerOpen = std::function<SamplerPass()>;

// Starts a detached sampler thread: it opens its source, ends quietly without one, writes its
// start line, then runs a pass and pauses until the source gives out. Returns once the thread has
// written its start line (or ended), so the start lines come in the order samplers start.
void startSamplerThread(const char* threadName, SamplerOpen open, std::string startLine,
                        std::chrono::milliseconds pause);

// The opening of a sampler that makes its source with `make` and runs `pass` over it. The source
// is made, read and dropped on the sampler's thread alone: it may hold a connection that must not
// be shared.
template <typename Source>
SamplerOpen samplerOver(std::function<std::unique_ptr<Source>()> make, std::function<bool(Source&)> pass) {
    return [make = std::move(make), pass = std::move(pass)]() -> SamplerPass {
        std::shared_ptr<Source> source = make ? make() : nullptr;
        if (!source) return {};
        return [source, pass] { return pass(*source); };
    };
}

} // namespace glintdeck
