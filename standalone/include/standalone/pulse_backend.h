// Our own PulseAudio backend, on libpulse's asynchronous API: RtAudio 5's own
// plays through blocking simple-API calls it cannot keep short or steady, and
// folds devices that share a description into one record.
#pragma once

#include <memory>

#include "standalone/audio_backend.h"

namespace brevlin::clap_host::standalone {

// Connects to the PulseAudio server (never starting one) and lists its devices;
// throws AudioBackendError when no server answers within a couple of seconds.
std::unique_ptr<AudioBackend> makePulseBackend();

}  // namespace brevlin::clap_host::standalone
