// RtAudio 5 underneath the audio adapter. RtAudio 5 throws RtAudioError where the
// adapter wants a typed error, and its error callback carries no context: each
// backend object takes a callback of its own from a fixed set, so that the errors
// of a stream left behind never reach another stream's report. An RtAudio object
// with an open stream aborts that stream on any error it meets, a failed device
// probe included, so the host never probes through the object that holds its
// stream.
//
// ALSA and JACK print their own diagnostics to stderr, many lines for every probe
// of a machine without sound; the adapter reports what matters itself, so the
// libraries are kept quiet.
#include <RtAudio.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <atomic>
#include <array>
#include <mutex>
#include <type_traits>
#include <utility>

#include "standalone/audio_backend.h"
#include "standalone/call_shield.h"
#include "standalone/pulse_backend.h"

namespace brevlin::clap_host::standalone {

static_assert(static_cast<int>(AudioApi::UnixJack) == RtAudio::UNIX_JACK);
static_assert(static_cast<int>(AudioApi::Dummy) == RtAudio::RTAUDIO_DUMMY);
static_assert(std::is_same_v<AudioStreamCallback, RtAudioCallback>);
static_assert(kAudioFloat32 == RTAUDIO_FLOAT32);
static_assert(kAudioScheduleRealtime == RTAUDIO_SCHEDULE_REALTIME);

namespace {

AudioErrorType typeOf(RtAudioError::Type type) {
    switch (type) {
        case RtAudioError::WARNING:
        case RtAudioError::DEBUG_WARNING: return kAudioWarning;
        case RtAudioError::UNSPECIFIED: return kAudioUnknownError;
        case RtAudioError::NO_DEVICES_FOUND: return kAudioNoDevicesFound;
        case RtAudioError::INVALID_DEVICE: return kAudioInvalidDevice;
        case RtAudioError::MEMORY_ERROR: return kAudioMemoryError;
        case RtAudioError::INVALID_PARAMETER: return kAudioInvalidParameter;
        case RtAudioError::INVALID_USE: return kAudioInvalidUse;
        case RtAudioError::DRIVER_ERROR: return kAudioDriverError;
        case RtAudioError::SYSTEM_ERROR: return kAudioSystemError;
        case RtAudioError::THREAD_ERROR: return kAudioThreadError;
    }
    return kAudioUnknownError;
}

// Runs one library call, turning RtAudioError into AudioBackendError.
template <class Call>
auto translated(Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const RtAudioError& e) {
        throw AudioBackendError(typeOf(e.getType()), e.getMessage());
    }
}

class RtAudioBackend;

// The error callbacks: slot i reaches the backend that holds it. A backend left
// behind never gives its slot back; one made when none is free has its errors
// dropped (its stream still runs, and is watched by the host like any other).
constexpr size_t kErrorSlots = 16;
std::array<std::atomic<RtAudioBackend*>, kErrorSlots> s_errorSlots{};

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void quietJack(const char*) {}

void quietenLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(quietAlsa);
        jack_set_error_function(quietJack);
        jack_set_info_function(quietJack);
    });
}

class RtAudioBackend final : public AudioBackend {
public:
    // Made for one audio system, RtAudio prints nothing while it is made; the
    // warnings of its looks at the devices (a sound server that is not running)
    // are switched off at once: the adapter reports what matters itself.
    explicit RtAudioBackend(AudioApi api) {
        quietenLibraries();
        audio_ = translated([&] { return std::make_unique<RtAudio>(static_cast<RtAudio::Api>(api)); });
        audio_->showWarnings(false);
        for (size_t i = 0; i < kErrorSlots && slot_ == kNoSlot; ++i) {
            RtAudioBackend* none = nullptr;
            if (s_errorSlots[i].compare_exchange_strong(none, this, std::memory_order_acq_rel)) slot_ = i;
        }
    }

    ~RtAudioBackend() override {
        try {
            if (audio_->isStreamOpen()) audio_->closeStream();
        } catch (const RtAudioError&) {
        }
        audio_.reset();
        if (slot_ != kNoSlot) s_errorSlots[slot_].store(nullptr, std::memory_order_release);
    }

    AudioApi currentApi() override { return static_cast<AudioApi>(audio_->getCurrentApi()); }

    unsigned int deviceCount() override {
        return translated([&] { return audio_->getDeviceCount(); });
    }

    BackendDeviceInfo deviceInfo(unsigned int index) override {
        const RtAudio::DeviceInfo in = translated([&] { return audio_->getDeviceInfo(index); });
        BackendDeviceInfo out;
        out.probed = in.probed;
        out.name = in.name;
        out.outputChannels = in.outputChannels;
        out.inputChannels = in.inputChannels;
        out.duplexChannels = in.duplexChannels;
        out.isDefaultOutput = in.isDefaultOutput;
        out.isDefaultInput = in.isDefaultInput;
        out.sampleRates = in.sampleRates;
        out.preferredSampleRate = in.preferredSampleRate;
        out.nativeFormats = in.nativeFormats;
        return out;
    }


    void openStream(const AudioStreamParameters* output, const AudioStreamParameters* input, AudioFormat format,
                    unsigned int sampleRate, unsigned int* frames, AudioStreamCallback callback, void* userData,
                    AudioStreamOptions* options, AudioErrorSink errors) override {
        RtAudio::StreamParameters out, in;
        if (output != nullptr) out = {output->deviceId, output->nChannels, output->firstChannel};
        if (input != nullptr) in = {input->deviceId, input->nChannels, input->firstChannel};
        RtAudio::StreamOptions rtOptions;
        if (options != nullptr) {
            rtOptions.flags = options->flags;
            rtOptions.numberOfBuffers = options->numberOfBuffers;
            rtOptions.streamName = options->streamName;
            rtOptions.priority = options->priority;
        }
        errors_ = std::move(errors);
        translated([&] {
            audio_->openStream(output != nullptr ? &out : nullptr, input != nullptr ? &in : nullptr, format,
                               sampleRate, frames, callback, userData, options != nullptr ? &rtOptions : nullptr,
                               errorCallbackOf(slot_));
        });
        if (options != nullptr) options->numberOfBuffers = rtOptions.numberOfBuffers;
    }

    void closeStream() override {
        translated([&] { audio_->closeStream(); });
    }
    void startStream() override {
        translated([&] { audio_->startStream(); });
    }
    void stopStream() override {
        translated([&] { audio_->stopStream(); });
    }
    // RtAudio's abort marks the drain done before it stops, so that the JACK
    // backend's stop does not wait for a signal it may have missed already.
    void abortStream() override {
        translated([&] { audio_->abortStream(); });
    }
    bool isStreamOpen() const override { return audio_->isStreamOpen(); }
    bool isStreamRunning() const override { return audio_->isStreamRunning(); }
    void showWarnings(bool show) override { audio_->showWarnings(show); }

private:
    static void report(size_t slot, RtAudioError::Type type, const std::string& message) noexcept {
        Clap::shielded("audio error report", [&] {
            RtAudioBackend* owner = s_errorSlots[slot].load(std::memory_order_acquire);
            if (owner != nullptr && owner->errors_) owner->errors_(typeOf(type), message);
        });
    }
    template <size_t Slot>
    static void errorTrampoline(RtAudioError::Type type, const std::string& message) noexcept {
        report(Slot, type, message);
    }
    static void dropError(RtAudioError::Type, const std::string&) noexcept {}
    template <size_t... Slots>
    static RtAudioErrorCallback callbackOf(size_t slot, std::index_sequence<Slots...>) {
        constexpr RtAudioErrorCallback callbacks[] = {&errorTrampoline<Slots>...};
        return slot < sizeof...(Slots) ? callbacks[slot] : &dropError;
    }
    // With none, RtAudio would throw its errors on the stream's own thread.
    static RtAudioErrorCallback errorCallbackOf(size_t slot) {
        return callbackOf(slot, std::make_index_sequence<kErrorSlots>());
    }

    static constexpr size_t kNoSlot = kErrorSlots;
    std::unique_ptr<RtAudio> audio_;
    AudioErrorSink errors_;  // written only while no stream is open
    size_t slot_ = kNoSlot;  // of s_errorSlots
};

}  // namespace

// PulseAudio goes through our own backend: RtAudio 5's adds latency it cannot take
// back. Asked for none, the first audio system in RtAudio's own order (JACK,
// PulseAudio, ALSA) that has a device, as RtAudio chooses; but RtAudio is never let
// look at a PulseAudio server itself, since that look leaks what it asks the server.
std::unique_ptr<AudioBackend> makeRtAudioBackend(AudioApi api) {
    if (api == AudioApi::LinuxPulse) return makePulseBackend();
    if (api != AudioApi::Unspecified) return std::make_unique<RtAudioBackend>(api);
    const std::vector<AudioApi> apis = rtAudioCompiledApis();
    for (AudioApi each : apis) {
        try {
            std::unique_ptr<AudioBackend> backend =
                each == AudioApi::LinuxPulse ? makePulseBackend() : std::make_unique<RtAudioBackend>(each);
            if (backend->deviceCount() > 0) return backend;
        } catch (const AudioBackendError&) {
        }
    }
    // None has a device: the last, as RtAudio leaves it.
    return std::make_unique<RtAudioBackend>(apis.empty() ? AudioApi::Unspecified : apis.back());
}

std::vector<AudioApi> rtAudioCompiledApis() {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    std::vector<AudioApi> result;
    for (RtAudio::Api api : apis) result.push_back(static_cast<AudioApi>(api));
    return result;
}

std::string rtAudioApiName(AudioApi api) { return RtAudio::getApiName(static_cast<RtAudio::Api>(api)); }

std::string rtAudioApiDisplayName(AudioApi api) {
    return RtAudio::getApiDisplayName(static_cast<RtAudio::Api>(api));
}

}  // namespace brevlin::clap_host::standalone
