// What the PulseAudio backend knows of a server's devices: one record per sink and
// per source (monitors included), in the server's order, sinks first. Two devices
// of one description stay two records: the later one carries its PulseAudio name
// as well, so that every name in a list is distinct and the same at every run.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <string>
#include <vector>

#include "standalone/audio_backend.h"

namespace brevlin::clap_host::standalone::pulse {

using Clock = std::chrono::steady_clock;

// How long a connection to the server, or any answer from it, may take.
inline constexpr auto kServerPatience = std::chrono::seconds(2);

struct DeviceEntry {
    bool isSink = false;
    std::string paName;
    BackendDeviceInfo info;
};

// "PulseAudio: <what>", with the context's last error when there is one.
std::string serverError(pa_context* context, const char* what);

// The context is ready, or will never be.
bool contextSettled(pa_context* context);

// One look at the server's devices; AudioBackendError when no server answers
// within kServerPatience, or it has no device.
std::vector<DeviceEntry> listDevices();

}  // namespace brevlin::clap_host::standalone::pulse
