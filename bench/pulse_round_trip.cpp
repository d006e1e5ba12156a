// Round trip of the pedal's dry path on PulseAudio: a duplex stream that copies its
// input to its output, with clicks played into its input and found at its output.
//
// Method. The server (bench/pulse_round_trip.sh starts a private one) has one
// null sink "mix" of four channels and two remap sinks on it: "feed" plays into
// mix's front pair, "out" into its rear pair. The stream under test records from
// feed.monitor and plays to out (the server's defaults). This program plays clicks
// into feed and records mix.monitor: each click appears once on the front pair as
// it enters the stream's input, and once more on the rear pair when the stream's
// output comes back. Both are in one recording on one sink's clock, so the
// distance between them is the round trip alone: the delays of the click player
// and of the recorder cancel out.
//
// Usage: pulse_round_trip pulse|rtpulse|rtalsa [numberOfBuffers] [seconds]
//   pulse   our PulseBackend (numberOfBuffers: its playback depth in blocks; 0 its default)
//   rtpulse RtAudio 5's PulseAudio backend
//   rtalsa  RtAudio 5's ALSA backend on the PCM "default" (routed to the server
//           by the alsa-plugins pulse plug-in; see the driver script)
// Prints one line: round trip min/median/max in ms, underruns reported to the
// callback (our backend and ALSA tell them; RtAudio's PulseAudio backend never
// does), lost clicks, and how often the delay stepped by more than 1 ms from one
// click to the next. ROUND_TRIP_VERBOSE=1 prints every click's delay as well.
#include <RtAudio.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "standalone/pulse_backend.h"

namespace {

using namespace brevlin::clap_host::standalone;

constexpr unsigned int kRate = 48000;
constexpr unsigned int kChannels = 2;
constexpr unsigned int kBlock = 256;
constexpr unsigned int kClickPeriod = kRate / 2 + 37;  // not a multiple of the block: clicks fall at every phase
constexpr float kThreshold = 0.4f;

struct Counters {
    std::atomic<unsigned long> blocks{0};
    std::atomic<unsigned long> underflows{0};
    std::atomic<unsigned long> overflows{0};
};

int copyThrough(void* output, void* input, unsigned int frames, double, unsigned int status, void* userData) {
    auto* counters = static_cast<Counters*>(userData);
    if (status & 0x2) counters->underflows.fetch_add(1, std::memory_order_relaxed);
    if (status & 0x1) counters->overflows.fetch_add(1, std::memory_order_relaxed);
    counters->blocks.fetch_add(1, std::memory_order_relaxed);
    if (output != nullptr) {
        if (input != nullptr) std::memcpy(output, input, sizeof(float) * kChannels * frames);
        else std::memset(output, 0, sizeof(float) * kChannels * frames);
    }
    return 0;
}

// The measuring side: a click player on feed and a recorder of mix.monitor, on a
// connection of its own.
class Rig {
public:
    explicit Rig(size_t seconds) {
        reference_.reserve((seconds + 10) * kRate);
        returned_.reserve((seconds + 10) * kRate);
        loop_ = pa_threaded_mainloop_new();
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "round-trip rig");
        pa_context_set_state_callback(
            context_, [](pa_context*, void* l) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0); },
            loop_);
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_threaded_mainloop_start(loop_);
        pa_threaded_mainloop_lock(loop_);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) && pa_context_get_state(context_) != PA_CONTEXT_READY)
            pa_threaded_mainloop_wait(loop_);
        ok_ = pa_context_get_state(context_) == PA_CONTEXT_READY;
        if (ok_) {
            pa_sample_spec four{PA_SAMPLE_FLOAT32LE, kRate, 4};
            pa_channel_map map;
            pa_channel_map_parse(&map, "front-left,front-right,rear-left,rear-right");
            recorder_ = pa_stream_new(context_, "recorder", &four, &map);
            pa_stream_set_read_callback(recorder_, onRecorded, this);
            pa_buffer_attr attr{static_cast<uint32_t>(-1), 0, 0, 0, static_cast<uint32_t>(4 * 4 * 480)};
            pa_stream_connect_record(recorder_, "mix.monitor", &attr, PA_STREAM_ADJUST_LATENCY);
            pa_sample_spec two{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
            player_ = pa_stream_new(context_, "clicks", &two, nullptr);
            pa_stream_set_write_callback(player_, onWritable, this);
            pa_buffer_attr playAttr{static_cast<uint32_t>(-1), static_cast<uint32_t>(8 * 960),
                                    static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1)};
            pa_stream_connect_playback(player_, "feed", &playAttr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
        }
        pa_threaded_mainloop_unlock(loop_);
    }
    ~Rig() {
        pa_threaded_mainloop_lock(loop_);
        for (pa_stream* s : {player_, recorder_}) {
            if (s == nullptr) continue;
            pa_stream_disconnect(s);
            pa_stream_unref(s);
        }
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    bool ok() const { return ok_; }
    void clicks(bool on) { clicking_.store(on); }
    void stopRecording() {
        pa_threaded_mainloop_lock(loop_);
        recording_ = false;
        pa_threaded_mainloop_unlock(loop_);
    }
    const std::vector<float>& reference() const { return reference_; }
    const std::vector<float>& returned() const { return returned_; }

private:
    static void onRecorded(pa_stream* s, size_t, void* userdata) {
        auto* self = static_cast<Rig*>(userdata);
        const void* data;
        size_t length;
        while (pa_stream_peek(s, &data, &length) == 0 && length > 0) {
            if (self->recording_) {
                const size_t frames = length / (4 * sizeof(float));
                const auto* f = static_cast<const float*>(data);
                for (size_t i = 0; i < frames; ++i) {
                    self->reference_.push_back(f != nullptr ? f[4 * i] : 0.0f);
                    self->returned_.push_back(f != nullptr ? f[4 * i + 2] : 0.0f);
                }
            }
            pa_stream_drop(s);
        }
    }
    static void onWritable(pa_stream* s, size_t bytes, void* userdata) {
        auto* self = static_cast<Rig*>(userdata);
        const size_t frames = bytes / (kChannels * sizeof(float));
        self->scratch_.assign(frames * kChannels, 0.0f);
        const bool on = self->clicking_.load();
        for (size_t i = 0; i < frames; ++i, ++self->played_) {
            if (on && self->played_ % kClickPeriod == 0)
                self->scratch_[kChannels * i] = self->scratch_[kChannels * i + 1] = 0.8f;
        }
        pa_stream_write(s, self->scratch_.data(), frames * kChannels * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* recorder_ = nullptr;
    pa_stream* player_ = nullptr;
    bool ok_ = false;
    bool recording_ = true;
    std::atomic<bool> clicking_{false};
    unsigned long long played_ = 0;
    std::vector<float> scratch_;
    std::vector<float> reference_;
    std::vector<float> returned_;
};

std::vector<size_t> onsets(const std::vector<float>& signal) {
    std::vector<size_t> found;
    for (size_t i = 1; i < signal.size(); ++i)
        if (std::abs(signal[i]) > kThreshold && std::abs(signal[i - 1]) <= kThreshold) found.push_back(i);
    return found;
}

// The stream under test, whichever library runs it.
class Subject {
public:
    virtual ~Subject() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class PulseSubject final : public Subject {
public:
    PulseSubject(unsigned int buffers, Counters& counters) : backend_(makePulseBackend()) {
        const unsigned int count = backend_->deviceCount();
        unsigned int out = count, in = count;
        for (unsigned int i = 0; i < count; ++i) {
            const BackendDeviceInfo info = backend_->deviceInfo(i);
            if (info.isDefaultOutput) out = i;
            if (info.isDefaultInput) in = i;
        }
        AudioStreamParameters output{out, kChannels, 0}, input{in, kChannels, 0};
        AudioStreamOptions options;
        options.flags = kAudioScheduleRealtime;
        options.streamName = "round-trip";
        options.numberOfBuffers = buffers;
        unsigned int frames = kBlock;
        backend_->openStream(&output, &input, kAudioFloat32, kRate, &frames, copyThrough, &counters, &options,
                             [](AudioErrorType type, const std::string& m) {
                                 std::fprintf(stderr, "error %d: %s\n", type, m.c_str());
                             });
    }
    void start() override { backend_->startStream(); }
    void stop() override { backend_->abortStream(); backend_->closeStream(); }

private:
    std::unique_ptr<AudioBackend> backend_;
};

class RtSubject final : public Subject {
public:
    RtSubject(RtAudio::Api api, unsigned int buffers, Counters& counters) : audio_(api) {
        audio_.showWarnings(true);
        unsigned int out = audio_.getDefaultOutputDevice(), in = audio_.getDefaultInputDevice();
        if (api == RtAudio::LINUX_ALSA) {
            for (unsigned int i = 0; i < audio_.getDeviceCount(); ++i)
                if (audio_.getDeviceInfo(i).name == "default") out = in = i;
        }
        RtAudio::StreamParameters output{out, kChannels, 0}, input{in, kChannels, 0};
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_SCHEDULE_REALTIME;
        options.numberOfBuffers = buffers;
        options.streamName = "round-trip";
        unsigned int frames = kBlock;
        audio_.openStream(&output, &input, RTAUDIO_FLOAT32, kRate, &frames, copyThrough, &counters, &options);
        std::fprintf(stderr, "RtAudio: %u frames, numberOfBuffers now %u\n", frames, options.numberOfBuffers);
    }
    void start() override { audio_.startStream(); }
    void stop() override {
        audio_.abortStream();
        audio_.closeStream();
    }

private:
    RtAudio audio_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s pulse|rtpulse|rtalsa [numberOfBuffers] [seconds]\n", argv[0]);
        return 2;
    }
    const std::string which = argv[1];
    const unsigned int buffers = argc > 2 ? static_cast<unsigned int>(std::stoul(argv[2])) : 0;
    const unsigned int seconds = argc > 3 ? static_cast<unsigned int>(std::stoul(argv[3])) : 60;

    Counters counters;
    Rig rig(seconds);
    if (!rig.ok()) {
        std::fprintf(stderr, "no PulseAudio server (PULSE_SERVER)\n");
        return 1;
    }
    std::unique_ptr<Subject> subject;
    try {
        if (which == "pulse") subject = std::make_unique<PulseSubject>(buffers, counters);
        else if (which == "rtpulse") subject = std::make_unique<RtSubject>(RtAudio::LINUX_PULSE, buffers, counters);
        else if (which == "rtalsa") subject = std::make_unique<RtSubject>(RtAudio::LINUX_ALSA, buffers, counters);
        else return 2;
        subject->start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot open the stream: %s\n", e.what());
        return 1;
    }
    // A second for the stream to settle the way it will, then the clicks: a
    // latency that starts high and stays high shows the same as one that grew.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    rig.clicks(true);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    rig.clicks(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    rig.stopRecording();
    subject->stop();

    const std::vector<size_t> sent = onsets(rig.reference());
    const std::vector<size_t> back = onsets(rig.returned());
    std::vector<double> delays;
    size_t lost = 0, steps = 0;
    size_t j = 0;
    for (size_t s : sent) {
        while (j < back.size() && back[j] < s) ++j;
        if (j < back.size() && back[j] - s < kClickPeriod * 9 / 10) {
            const double ms = 1000.0 * static_cast<double>(back[j] - s) / kRate;
            if (!delays.empty() && std::abs(ms - delays.back()) > 1.0) ++steps;
            delays.push_back(ms);
        } else {
            ++lost;
        }
    }
    if (std::getenv("ROUND_TRIP_VERBOSE") != nullptr)
        for (double d : delays) std::fprintf(stderr, "%.2f ", d);
    if (delays.empty()) {
        std::printf("%s n=%u: no click came back (%zu sent)\n", which.c_str(), buffers, sent.size());
        return 1;
    }
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%s n=%u: %zu clicks, round trip ms min %.2f median %.2f max %.2f first %.2f last %.2f; "
                "underruns %lu overflows %lu; lost %zu; delay steps %zu; blocks %lu\n",
                which.c_str(), buffers, sent.size(), sorted.front(), sorted[sorted.size() / 2], sorted.back(),
                delays.front(), delays.back(), counters.underflows.load(), counters.overflows.load(), lost, steps,
                counters.blocks.load());
    return 0;
}
