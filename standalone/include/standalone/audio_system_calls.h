// What the host knows of its calls into the audio system, for the life of the
// process, in one record that the device look-ups and the stream write and MIDI
// and quit read:
// - the calls that outran their bound and were left behind. One stuck inside
//   libjack may hold, for good, the lock that every JACK client's open and close in
//   the process takes, audio or MIDI; and a library left behind may still call
//   back into the host;
// - once quitting, the time by which every call must have answered, so that quit
//   ends within its own bound however many calls it makes.
//
// Main thread only.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

#include "standalone/audio_api.h"

namespace brevlin::clap_host::standalone {

class AudioSystemCalls {
public:
    using Clock = std::chrono::steady_clock;

    // A call into the library of `api` was left behind; Unspecified when it was
    // still choosing its audio system, which may be JACK.
    void leftBehind(AudioApi api) {
        any_ = true;
        jack_ = jack_ || api == AudioApi::UnixJack || api == AudioApi::Unspecified;
    }
    bool anyLeftBehind() const { return any_; }
    // No JACK client may be opened or closed from then on.
    bool mayHoldJack() const { return jack_; }

    // From now on no call waits past `deadline`.
    void finishBy(Clock::time_point deadline) { deadline_ = deadline; }
    // How long a call with bound `own` may wait now.
    std::chrono::milliseconds boundFor(std::chrono::milliseconds own) const {
        if (!deadline_) return own;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
        return std::clamp(left, std::chrono::milliseconds(0), own);
    }

private:
    bool any_ = false;
    bool jack_ = false;
    std::optional<Clock::time_point> deadline_;
};

}  // namespace brevlin::clap_host::standalone
