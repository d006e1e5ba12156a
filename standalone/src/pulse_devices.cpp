// A look at a PulseAudio server's devices, on a short connection of its own run on
// the calling thread, with a bounded wait.
#include "pulse_devices.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace brevlin::clap_host::standalone::pulse {

namespace {

// Every device is offered these rates, plus its own rate when that is not among them (see
// ratesWith).
constexpr unsigned int kStandardRates[] = {8000,  11025, 16000, 22050, 32000,  44100,
                                           48000, 88200, 96000, 176400, 192000};

// A connection on a plain main loop run by the calling thread, for one look at
// the devices.
class ProbeConnection {
public:
    ProbeConnection() {
        loop_ = pa_mainloop_new();
        if (loop_ == nullptr) throw AudioBackendError(kAudioMemoryError, "PulseAudio: pa_mainloop_new failed");
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Lumivex device list");
        if (context_ == nullptr) throw AudioBackendError(kAudioMemoryError, "PulseAudio: pa_context_new failed");
    }
    // The context is disconnected and released before the loop is freed, because the context was
    // made on that loop's API.
    ~ProbeConnection() {
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_ != nullptr) pa_mainloop_free(loop_);
    }
    ProbeConnection(const ProbeConnection&) = delete;
    ProbeConnection& operator=(const ProbeConnection&) = delete;

    pa_context* context() const { return context_; }

    // Runs the loop until `done` holds; false when the deadline passed first or
    // the loop failed.
    template <class Done>
    bool runUntil(Done done, Clock::time_point deadline) {
        // The time left becomes the poll timeout, so no single wait passes the deadline. For
        // example, with 1.5 s left, prepare gets 1500000 microseconds. It returns false on timeout
        // even if `done` would have held a moment later.
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
            if (pa_mainloop_poll(loop_) < 0) return false;
            if (pa_mainloop_dispatch(loop_) < 0) return false;
        }
        return true;
    }

private:
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

// What one look gathers; filled by libpulse's callbacks on the looking thread.
struct Listing {
    std::string defaultSink;
    std::string defaultSource;
    std::vector<DeviceEntry> sinks;
    std::vector<DeviceEntry> sources;
    // There is one count for each of the three requests listDevices issues (server info, sink
    // list, source list). Each request's callback lowers it exactly once, on success or failure,
    // so zero means all have answered.
    int pending = 3;
    bool failed = false;
};

// If `own` is 44100, the 11 standard rates come back unchanged. If it is 12000, it is appended and
// the list re-sorted, giving 12 rates with 12000 between 11025 and 16000.
std::vector<unsigned int> ratesWith(unsigned int own) {
    std::vector<unsigned int> rates(std::begin(kStandardRates), std::end(kStandardRates));
    if (std::find(rates.begin(), rates.end(), own) == rates.end()) {
        rates.push_back(own);
        std::sort(rates.begin(), rates.end());
    }
    return rates;
}

DeviceEntry entryFor(bool isSink, const char* name, const char* description, const pa_sample_spec& spec) {
    DeviceEntry entry;
    entry.isSink = isSink;
    entry.paName = name != nullptr ? name : "";
    entry.info.probed = true;
    // A missing or empty description falls back to the PulseAudio name, so the shown name is never
    // empty unless both are.
    entry.info.name = description != nullptr && *description != '\0' ? description : entry.paName;
    (isSink ? entry.info.outputChannels : entry.info.inputChannels) = spec.channels;
    entry.info.sampleRates = ratesWith(spec.rate);
    entry.info.preferredSampleRate = spec.rate;
    // Only 32-bit float is advertised as native.
    entry.info.nativeFormats = kAudioFloat32;
    return entry;
}

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) noexcept {
    auto* listing = static_cast<Listing*>(userdata);
    try {
        // A null record means the query failed. It still counts as answered below, so the wait can
        // end.
        if (info == nullptr) {
            listing->failed = true;
        } else {
            if (info->default_sink_name != nullptr) listing->defaultSink = info->default_sink_name;
            if (info->default_source_name != nullptr) listing->defaultSource = info->default_source_name;
        }
    } catch (...) {
        listing->failed = true;
    }
    --listing->pending;
}

// A sink's or a source's record, as the lists of either come.
template <class Info, bool isSink>
void onDeviceInfo(pa_context*, const Info* info, int eol, void* userdata) noexcept {
    auto* listing = static_cast<Listing*>(userdata);
    // A nonzero `eol` ends the list: positive means a normal end, negative means an error. Only
    // then is the count lowered, once per list rather than once per device.
    if (eol != 0) {
        if (eol < 0) listing->failed = true;
        --listing->pending;
        return;
    }
    try {
        (isSink ? listing->sinks : listing->sources)
            .push_back(entryFor(isSink, info->name, info->description, info->sample_spec));
    } catch (...) {
        listing->failed = true;
    }
}

}  // namespace

std::string serverError(pa_context* context, const char* what) {
    std::string message = std::string("PulseAudio: ") + what;
    // Without a context there is no error code to add, so only the prefix and `what` are returned.
    if (context != nullptr) message += std::string(": ") + pa_strerror(pa_context_errno(context));
    return message;
}

bool contextSettled(pa_context* context) {
    const pa_context_state_t state = pa_context_get_state(context);
    // Still connecting, authorizing or setting its name keeps the wait going. Failed or terminated
    // ends it, just as ready does.
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

std::vector<DeviceEntry> listDevices() {
    ProbeConnection probe;
    // One deadline covers both the connect and the listing, so the whole look takes at most
    // kServerPatience.
    const auto deadline = Clock::now() + kServerPatience;
    // PA_CONTEXT_NOAUTOSPAWN: when no server runs, this fails instead of starting one.
    if (pa_context_connect(probe.context(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        throw AudioBackendError(kAudioDriverError, serverError(probe.context(), "no server to connect to"));
    if (!probe.runUntil([&] { return contextSettled(probe.context()); }, deadline))
        throw AudioBackendError(kAudioDriverError, "PulseAudio: the server did not answer");
    if (pa_context_get_state(probe.context()) != PA_CONTEXT_READY)
        throw AudioBackendError(kAudioDriverError, serverError(probe.context(), "cannot connect to the server"));

    Listing listing;
    pa_operation* operations[] = {
        pa_context_get_server_info(probe.context(), onServerInfo, &listing),
        pa_context_get_sink_info_list(probe.context(), onDeviceInfo<pa_sink_info, true>, &listing),
        pa_context_get_source_info_list(probe.context(), onDeviceInfo<pa_source_info, false>, &listing),
    };
    // A request that could not be issued never calls back, so `pending` could never reach zero. In
    // that case the wait is skipped.
    bool issued = true;
    for (pa_operation* operation : operations) {
        if (operation == nullptr) issued = false;
    }
    const bool answered = issued && probe.runUntil(
                                        [&] {
                                            // Also stops if the connection drops, since no more
                                            // answers can come.
                                            return listing.pending == 0 ||
                                                   pa_context_get_state(probe.context()) != PA_CONTEXT_READY;
                                        },
                                        deadline);
    // Each issued operation is cancelled, and its reference dropped, before `listing` goes out of
    // scope, so no callback can reach it afterwards.
    for (pa_operation* operation : operations) {
        if (operation == nullptr) continue;
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    if (!answered || listing.failed || listing.pending != 0)
        throw AudioBackendError(kAudioDriverError, serverError(probe.context(), "the device list did not come"));
    if (listing.sinks.empty() && listing.sources.empty())
        throw AudioBackendError(kAudioNoDevicesFound, "PulseAudio: the server has no devices");

    // Sinks come first, then sources, each in the server's order.
    std::vector<DeviceEntry> devices = std::move(listing.sinks);
    for (DeviceEntry& source : listing.sources) devices.push_back(std::move(source));
    std::set<std::string> seen;
    for (DeviceEntry& device : devices) {
        // The default is matched by PulseAudio name, not by the shown name, which may be a
        // description.
        if (device.isSink) device.info.isDefaultOutput = device.paName == listing.defaultSink;
        else device.info.isDefaultInput = device.paName == listing.defaultSource;
        // If two devices are both shown as "Speakers", the later becomes "Speakers (<its
        // paName>)". That new name is recorded too, so a later device with the same name gets a
        // suffix as well.
        if (!seen.insert(device.info.name).second) {
            device.info.name += " (" + device.paName + ")";
            seen.insert(device.info.name);
        }
    }
    return devices;
}

}  // namespace brevlin::clap_host::standalone::pulse
