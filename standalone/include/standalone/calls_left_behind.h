// The calls into the audio system that outran their bound and were left behind,
// for the life of the process. One record, which the device look-ups and the
// stream write and MIDI and quit read: a call stuck inside libjack may hold, for
// good, the lock that every JACK client's open and close in the process takes,
// audio or MIDI; and a library left behind may still call back into the host.
//
// Main thread only.
#pragma once

#include "standalone/audio_api.h"

namespace brevlin::clap_host::standalone {

class CallsLeftBehind {
public:
    // A call into the library of `api` was left behind; Unspecified when it was
    // still choosing its audio system, which may be JACK.
    void add(AudioApi api) {
        any_ = true;
        jack_ = jack_ || api == AudioApi::UnixJack || api == AudioApi::Unspecified;
    }
    bool any() const { return any_; }
    // No JACK client may be opened or closed from then on.
    bool mayHoldJack() const { return jack_; }

private:
    bool any_ = false;
    bool jack_ = false;
};

}  // namespace brevlin::clap_host::standalone
