// The audio library's PulseAudio side, on libpulse's asynchronous API.
//
// Devices: see pulse_devices.h.
//
// Stream: its own connection, run by a pa_threaded_mainloop whose thread is the
// stream thread. In duplex the record stream sets the pace: every block of input
// is processed at once and its output queued on the playback stream. Latency is
// kept low and steady by the buffer attributes (see kPlaybackBlocks below) and two
// corrections on the loop thread:
// - The playback stream pre-buffers to its target level, so that after an
//   underrun the server waits until that level is queued again: an underrun costs
//   a gap but never adds its length to the latency for the rest of the run.
// - A surplus that stays queued on the playback side for a whole window (a
//   record backlog that arrived at once, a late wake-up that let input pile up)
//   is drained by leaving out that much output.
//
// Loss: when the connection to the server fails, the stream reads closed and not
// running and nothing is reported, as on a JACK server that stopped. When only a
// stream dies (its device removed: the streams are created DONT_MOVE, so they are
// not moved elsewhere behind the user's back), the stream stops, stays open and
// tells the error sink once.
#include "standalone/pulse_backend.h"

#include "pulse_devices.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace brevlin::clap_host::standalone {

namespace {

using namespace pulse;

constexpr unsigned int kDefaultBlockFrames = 256;

// Playback target, in blocks: what is queued on the server before playback
// starts and after an underrun. Measured with bench/pulse_round_trip (256 frames,
// 48 kHz, null sinks, a busy machine): four blocks gave a 27 ms median round trip
// with fewer underruns than three (32 ms median: a starved queue resumes behind
// the burst that follows).
constexpr unsigned int kPlaybackBlocks = 4;
// Asked for with PA_STREAM_ADJUST_LATENCY, which gives the sink about
// (tlength - 4 minreq) / 2 of it: six blocks keep the sink's own latency at one
// block. The queue may grow past it; the server takes what is written.
constexpr unsigned int kPlaybackTlengthBlocks = 6;
// A surplus beyond the target that stays queued this long is drained.
constexpr double kDrainWindowSeconds = 0.5;
// Blocks between two looks at the queued level.
constexpr unsigned int kTimingEvery = 4;



class PulseBackend final : public AudioBackend {
public:
    PulseBackend() : devices_(listDevices()) {}

    ~PulseBackend() override { release(); }

    AudioApi currentApi() override { return AudioApi::LinuxPulse; }

    unsigned int deviceCount() override {
        devices_ = listDevices();
        return static_cast<unsigned int>(devices_.size());
    }

    BackendDeviceInfo deviceInfo(unsigned int index) override {
        if (index >= devices_.size())
            throw AudioBackendError(kAudioInvalidParameter,
                                    "PulseAudio: device " + std::to_string(index) + " not found");
        return devices_[index].info;
    }

    void openStream(const AudioStreamParameters* output, const AudioStreamParameters* input, AudioFormat format,
                    unsigned int sampleRate, unsigned int* frames, AudioStreamCallback callback, void* userData,
                    AudioStreamOptions* options, AudioErrorSink errors) override {
        if (open_.load(std::memory_order_acquire))
            throw AudioBackendError(kAudioInvalidUse, "PulseAudio: a stream is open already");
        release();  // what a lost server left behind
        if (output == nullptr && input == nullptr)
            throw AudioBackendError(kAudioInvalidUse, "PulseAudio: neither output nor input asked for");
        if (format != kAudioFloat32)
            throw AudioBackendError(kAudioInvalidParameter, "PulseAudio: only 32-bit float samples are offered");
        if (options != nullptr && (options->flags & kAudioNonInterleaved) != 0)
            throw AudioBackendError(kAudioInvalidParameter, "PulseAudio: only interleaved buffers are offered");
        if (sampleRate == 0 || sampleRate > PA_RATE_MAX)
            throw AudioBackendError(kAudioInvalidParameter, "PulseAudio: sample rate " + std::to_string(sampleRate));
        if (callback == nullptr) throw AudioBackendError(kAudioInvalidUse, "PulseAudio: no callback");
        const DeviceEntry* sink = deviceFor(output, true);
        const DeviceEntry* source = deviceFor(input, false);

        block_ = (frames != nullptr && *frames != 0) ? *frames : kDefaultBlockFrames;
        rate_ = sampleRate;
        // As with RtAudio, the number of buffers is the playback side's depth in
        // blocks; none asked for gives the measured default.
        const bool asked = options != nullptr && options->numberOfBuffers != 0;
        targetBlocks_ = asked ? options->numberOfBuffers : kPlaybackBlocks;
        if (options != nullptr) options->numberOfBuffers = targetBlocks_;
        outChannels_ = output != nullptr ? output->nChannels : 0;
        inChannels_ = input != nullptr ? input->nChannels : 0;
        callback_ = callback;
        userData_ = userData;
        errors_ = std::move(errors);
        realtime_ = options != nullptr && (options->flags & kAudioScheduleRealtime) != 0;
        priority_ = options != nullptr ? options->priority : 0;
        outBlock_.assign(static_cast<size_t>(block_) * std::max(outChannels_, 1u), 0.0f);
        inBlock_.assign(static_cast<size_t>(block_) * std::max(inChannels_, 1u), 0.0f);
        inFill_ = 0;
        streamTime_ = 0.0;
        pendingStatus_ = 0;
        dropBytes_ = 0;
        windowMin_ = INT64_MAX;
        windowBlocks_ = 0;
        reported_ = false;
        closing_ = false;
        priorityRaised_ = false;
        const std::string name = options != nullptr && !options->streamName.empty() ? options->streamName : "Lumivex";

        try {
            connect(name);
            if (sink != nullptr) play_ = makeStream(name + " playback", *sink, outChannels_, true);
            if (source != nullptr) record_ = makeStream(name + " capture", *source, inChannels_, false);
        } catch (...) {
            release();
            throw;
        }
        if (frames != nullptr) *frames = block_;
        open_.store(true, std::memory_order_release);
    }

    void closeStream() override { release(); }

    void startStream() override {
        if (!open_.load(std::memory_order_acquire))
            throw AudioBackendError(kAudioInvalidUse, "PulseAudio: no stream is open");
        if (running_.load(std::memory_order_acquire)) return;
        pa_threaded_mainloop_lock(loop_);
        if (failedStream()) {
            pa_threaded_mainloop_unlock(loop_);
            throw AudioBackendError(kAudioDeviceDisconnect, "PulseAudio: the stream's device is gone");
        }
        inFill_ = 0;
        dropBytes_ = 0;
        windowMin_ = INT64_MAX;
        windowBlocks_ = 0;
        timingAsked_ = false;
        running_.store(true, std::memory_order_release);
        // Both sides start in the same turn of the loop, so that neither builds a
        // backlog while the other is still corked.
        pa_operation* corks[2] = {nullptr, nullptr};
        if (play_ != nullptr) corks[0] = pa_stream_cork(play_, 0, onSuccess, this);
        if (record_ != nullptr) corks[1] = pa_stream_cork(record_, 0, onSuccess, this);
        // Output alone is paced by the server's requests, and the first of them
        // came while the stream was not running: the first blocks are queued
        // from the loop thread now.
        if (record_ == nullptr) pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop_), onFirstOutput, this);
        const bool done = awaitOperations(corks);
        pa_threaded_mainloop_unlock(loop_);
        if (!done) {
            running_.store(false, std::memory_order_release);
            throw AudioBackendError(kAudioDriverError, "PulseAudio: the server did not start the stream");
        }
    }

    void stopStream() override { halt(false); }

    void abortStream() override { halt(true); }

    bool isStreamOpen() const override { return open_.load(std::memory_order_acquire); }
    bool isStreamRunning() const override { return running_.load(std::memory_order_acquire); }
    void showWarnings(bool) override {}

private:
    const DeviceEntry* deviceFor(const AudioStreamParameters* params, bool sink) const {
        if (params == nullptr) return nullptr;
        if (params->deviceId >= devices_.size() || devices_[params->deviceId].isSink != sink)
            throw AudioBackendError(kAudioInvalidDevice, std::string("PulseAudio: device ") +
                                                             std::to_string(params->deviceId) + " is no " +
                                                             (sink ? "output" : "input"));
        if (params->nChannels == 0 || params->nChannels > PA_CHANNELS_MAX || params->firstChannel != 0)
            throw AudioBackendError(kAudioInvalidParameter, "PulseAudio: unsupported channel selection");
        return &devices_[params->deviceId];
    }

    // Waits on the loop (its lock held) until `done` holds or the server's
    // patience runs out.
    template <class Done>
    bool awaitLocked(Done done) {
        const auto deadline = Clock::now() + kServerPatience;
        timedOut_ = false;
        pa_time_event* timer = nullptr;
        if (context_ != nullptr)
            timer = pa_context_rttime_new(context_, pa_rtclock_now() + pa_usec_t(2) * PA_USEC_PER_SEC, onTimer, this);
        while (!done() && !timedOut_ && Clock::now() < deadline) pa_threaded_mainloop_wait(loop_);
        if (timer != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(timer);
        return done();
    }

    bool awaitOperations(pa_operation* (&operations)[2]) {
        const bool done = awaitLocked([&] {
            for (pa_operation* operation : operations)
                if (operation != nullptr && pa_operation_get_state(operation) == PA_OPERATION_RUNNING) return false;
            return true;
        });
        for (pa_operation*& operation : operations) {
            if (operation == nullptr) continue;
            pa_operation_cancel(operation);
            pa_operation_unref(operation);
            operation = nullptr;
        }
        return done;
    }

    void connect(const std::string& name) {
        loop_ = pa_threaded_mainloop_new();
        if (loop_ == nullptr) throw AudioBackendError(kAudioMemoryError, "PulseAudio: pa_threaded_mainloop_new failed");
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), name.c_str());
        if (context_ == nullptr) throw AudioBackendError(kAudioMemoryError, "PulseAudio: pa_context_new failed");
        pa_context_set_state_callback(context_, onContextState, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            throw AudioBackendError(kAudioDriverError, serverError(context_, "no server to connect to"));
        if (pa_threaded_mainloop_start(loop_) < 0)
            throw AudioBackendError(kAudioThreadError, "PulseAudio: cannot start the stream thread");
        pa_threaded_mainloop_lock(loop_);
        const bool settled = awaitLocked([&] { return contextSettled(context_); });
        const bool ready = pa_context_get_state(context_) == PA_CONTEXT_READY;
        pa_threaded_mainloop_unlock(loop_);
        if (!settled) throw AudioBackendError(kAudioDriverError, "PulseAudio: the server did not answer");
        if (!ready) throw AudioBackendError(kAudioDriverError, serverError(context_, "cannot connect to the server"));
    }

    pa_stream* makeStream(const std::string& name, const DeviceEntry& device, unsigned int channels, bool playback) {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, rate_, static_cast<uint8_t>(channels)};
        pa_channel_map map;
        pa_channel_map_init_extend(&map, channels, PA_CHANNEL_MAP_DEFAULT);
        const uint32_t blockBytes = static_cast<uint32_t>(pa_frame_size(&spec) * block_);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = blockBytes * (targetBlocks_ + kPlaybackTlengthBlocks - kPlaybackBlocks);
        attr.prebuf = blockBytes * targetBlocks_;
        attr.minreq = blockBytes;
        attr.fragsize = blockBytes;
        // Corked until startStream uncorks both; DONT_MOVE so that a removed
        // device ends the stream instead of moving it to another one.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                          PA_STREAM_DONT_MOVE);

        pa_threaded_mainloop_lock(loop_);
        pa_stream* stream = pa_stream_new(context_, name.c_str(), &spec, &map);
        if (stream == nullptr) {
            pa_threaded_mainloop_unlock(loop_);
            throw AudioBackendError(kAudioDriverError, serverError(context_, "cannot make a stream"));
        }
        pa_stream_set_state_callback(stream, onStreamState, this);
        int connected;
        if (playback) {
            play_ = stream;
            pa_stream_set_underflow_callback(stream, onUnderflow, this);
            if (record_ == nullptr) pa_stream_set_write_callback(stream, onWritable, this);
            connected = pa_stream_connect_playback(stream, device.paName.c_str(), &attr, flags, nullptr, nullptr);
        } else {
            record_ = stream;
            pa_stream_set_read_callback(stream, onReadable, this);
            connected = pa_stream_connect_record(stream, device.paName.c_str(), &attr, flags);
        }
        const bool settled = connected == 0 && awaitLocked([&] {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        const bool ready = settled && pa_stream_get_state(stream) == PA_STREAM_READY;
        if (ready && playback) {
            // The server may have moved the attributes; the level control works on
            // what it granted.
            const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream);
            const uint32_t prebuf = granted != nullptr ? granted->prebuf : attr.prebuf;
            prebuf_ = static_cast<int64_t>(prebuf);
            windowLength_ = std::max(1u, static_cast<unsigned int>(kDrainWindowSeconds * rate_ / block_));
        }
        pa_threaded_mainloop_unlock(loop_);
        if (!ready) {
            const std::string what = std::string("cannot open ") + (playback ? "output on " : "input from ") +
                                     device.info.name;
            throw AudioBackendError(connected == 0 && !settled ? kAudioDriverError : kAudioInvalidDevice,
                                    serverError(context_, what.c_str()));
        }
        return stream;
    }

    bool failedStream() const {
        for (pa_stream* stream : {play_, record_})
            if (stream != nullptr && pa_stream_get_state(stream) != PA_STREAM_READY) return true;
        return context_ == nullptr || pa_context_get_state(context_) != PA_CONTEXT_READY;
    }

    // Stops both sides; a dead server or device needs nothing more than the flag.
    void halt(bool drop) {
        if (loop_ == nullptr || !running_.load(std::memory_order_acquire)) {
            running_.store(false, std::memory_order_release);
            return;
        }
        pa_threaded_mainloop_lock(loop_);
        running_.store(false, std::memory_order_release);
        if (!failedStream()) {
            pa_operation* operations[2] = {nullptr, nullptr};
            if (play_ != nullptr)
                operations[0] =
                    drop ? pa_stream_flush(play_, onSuccess, this) : pa_stream_drain(play_, onSuccess, this);
            awaitOperations(operations);
            if (play_ != nullptr) operations[0] = pa_stream_cork(play_, 1, onSuccess, this);
            if (record_ != nullptr) operations[1] = pa_stream_cork(record_, 1, onSuccess, this);
            awaitOperations(operations);
            pa_operation* flush = record_ != nullptr ? pa_stream_flush(record_, nullptr, nullptr) : nullptr;
            if (flush != nullptr) pa_operation_unref(flush);
        }
        pa_threaded_mainloop_unlock(loop_);
    }

    // Frees everything of the stream; safe at any point, after a loss too.
    void release() {
        open_.store(false, std::memory_order_release);
        running_.store(false, std::memory_order_release);
        if (loop_ == nullptr) return;
        pa_threaded_mainloop_lock(loop_);
        closing_ = true;
        for (pa_stream** stream : {&play_, &record_}) {
            if (*stream == nullptr) continue;
            pa_stream_set_state_callback(*stream, nullptr, nullptr);
            pa_stream_set_read_callback(*stream, nullptr, nullptr);
            pa_stream_set_write_callback(*stream, nullptr, nullptr);
            pa_stream_set_underflow_callback(*stream, nullptr, nullptr);
            if (pa_stream_get_state(*stream) == PA_STREAM_READY) pa_stream_disconnect(*stream);
            pa_stream_unref(*stream);
            *stream = nullptr;
        }
        if (context_ != nullptr) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }

    // --- Everything below runs on the loop thread, with the loop's lock held.

    static void onTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) noexcept {
        auto* self = static_cast<PulseBackend*>(userdata);
        self->timedOut_ = true;
        pa_threaded_mainloop_signal(self->loop_, 0);
    }

    static void onSuccess(pa_stream*, int, void* userdata) noexcept {
        pa_threaded_mainloop_signal(static_cast<PulseBackend*>(userdata)->loop_, 0);
    }

    static void onContextState(pa_context* context, void* userdata) noexcept {
        auto* self = static_cast<PulseBackend*>(userdata);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) && !self->closing_) {
            // The server is gone: told by the stream reading closed, nothing else.
            self->running_.store(false, std::memory_order_release);
            self->open_.store(false, std::memory_order_release);
        }
        pa_threaded_mainloop_signal(self->loop_, 0);
    }

    static void onStreamState(pa_stream* stream, void* userdata) noexcept {
        auto* self = static_cast<PulseBackend*>(userdata);
        pa_threaded_mainloop_signal(self->loop_, 0);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) || self->closing_ ||
            !self->open_.load(std::memory_order_acquire))
            return;
        if (pa_context_get_state(self->context_) != PA_CONTEXT_READY) return;  // the server's loss, above
        self->running_.store(false, std::memory_order_release);
        for (pa_stream* other : {self->play_, self->record_}) {
            if (other != nullptr && other != stream && pa_stream_get_state(other) == PA_STREAM_READY) {
                pa_operation* cork = pa_stream_cork(other, 1, nullptr, nullptr);
                if (cork != nullptr) pa_operation_unref(cork);
            }
        }
        if (self->reported_) return;
        self->reported_ = true;
        try {
            if (self->errors_)
                self->errors_(kAudioDeviceDisconnect,
                              std::string("PulseAudio: the ") + (stream == self->play_ ? "output" : "input") +
                                  " device is gone (" + pa_strerror(pa_context_errno(self->context_)) + ")");
        } catch (...) {
        }
    }

    static void onUnderflow(pa_stream*, void* userdata) noexcept {
        static_cast<PulseBackend*>(userdata)->pendingStatus_ |= kOutputUnderflow;
    }

    void raisePriority() noexcept {
        if (priorityRaised_ || !realtime_) return;
        priorityRaised_ = true;
        sched_param param{};
        const int lowest = sched_get_priority_min(SCHED_RR);
        const int highest = sched_get_priority_max(SCHED_RR);
        param.sched_priority = std::clamp(priority_ > 0 ? priority_ : lowest + (highest - lowest) / 2, lowest, highest);
        pthread_setschedparam(pthread_self(), SCHED_RR, &param);  // refused without the right: run as we are
    }

    static void onReadable(pa_stream* stream, size_t, void* userdata) noexcept {
        auto* self = static_cast<PulseBackend*>(userdata);
        self->raisePriority();
        const size_t frameBytes = sizeof(float) * self->inChannels_;
        for (;;) {
            const void* data = nullptr;
            size_t length = 0;
            if (pa_stream_peek(stream, &data, &length) < 0 || length == 0) break;
            // Not running: the input is dropped, so that no backlog waits for
            // the next start.
            if (self->running_.load(std::memory_order_acquire)) {
                const auto* bytes = static_cast<const char*>(data);
                size_t left = length / frameBytes;
                while (left > 0) {
                    const size_t take = std::min<size_t>(left, self->block_ - self->inFill_);
                    float* into = self->inBlock_.data() + self->inFill_ * self->inChannels_;
                    // A hole in the record stream reads as silence.
                    if (bytes != nullptr) {
                        std::memcpy(into, bytes, take * frameBytes);
                        bytes += take * frameBytes;
                    } else {
                        std::fill(into, into + take * self->inChannels_, 0.0f);
                    }
                    self->inFill_ += static_cast<unsigned int>(take);
                    left -= take;
                    if (self->inFill_ == self->block_) {
                        self->inFill_ = 0;
                        self->runBlock();
                        if (!self->running_.load(std::memory_order_acquire)) break;
                    }
                }
            }
            pa_stream_drop(stream);
        }
    }

    static void onWritable(pa_stream* stream, size_t, void* userdata) noexcept {
        auto* self = static_cast<PulseBackend*>(userdata);
        self->raisePriority();
        const size_t blockBytes = sizeof(float) * self->outChannels_ * self->block_;
        while (self->running_.load(std::memory_order_acquire)) {
            const size_t writable = pa_stream_writable_size(stream);
            if (writable == static_cast<size_t>(-1) || writable < blockBytes) break;
            self->runBlock();
        }
    }

    static void onFirstOutput(pa_mainloop_api*, void* userdata) noexcept {
        auto* self = static_cast<PulseBackend*>(userdata);
        if (self->play_ != nullptr) onWritable(self->play_, 0, self);
    }

    void runBlock() noexcept {
        const AudioStreamStatus status = pendingStatus_;
        pendingStatus_ = 0;
        int verdict;
        try {
            verdict = callback_(play_ != nullptr ? outBlock_.data() : nullptr,
                                record_ != nullptr ? inBlock_.data() : nullptr, block_, streamTime_, status, userData_);
        } catch (...) {
            verdict = 2;
        }
        streamTime_ += static_cast<double>(block_) / rate_;
        if (play_ != nullptr) queueOutput();
        if (verdict != 0) {
            running_.store(false, std::memory_order_release);
            for (pa_stream* stream : {play_, record_}) {
                if (stream == nullptr) continue;
                pa_operation* cork = pa_stream_cork(stream, 1, nullptr, nullptr);
                if (cork != nullptr) pa_operation_unref(cork);
            }
        }
    }

    // The queued level comes from the server's read index against our write
    // index, asked for every few blocks: what the server requests cannot show a
    // level above its buffer length, which is exactly what a backlog makes.
    static void onTiming(pa_stream* stream, int success, void* userdata) noexcept {
        auto* self = static_cast<PulseBackend*>(userdata);
        self->timingAsked_ = false;
        const pa_timing_info* timing = success != 0 ? pa_stream_get_timing_info(stream) : nullptr;
        if (timing == nullptr || timing->write_index_corrupt || timing->read_index_corrupt) return;
        self->windowMin_ = std::min(self->windowMin_, timing->write_index - timing->read_index);
    }

    void queueOutput() noexcept {
        const char* data = reinterpret_cast<const char*>(outBlock_.data());
        size_t bytes = outBlock_.size() * sizeof(float);
        if (record_ != nullptr) {
            if (!timingAsked_ && windowBlocks_ % kTimingEvery == 0) {
                pa_operation* asked = pa_stream_update_timing_info(play_, onTiming, this);
                if (asked != nullptr) {
                    timingAsked_ = true;
                    pa_operation_unref(asked);
                }
            }
            if (++windowBlocks_ >= windowLength_) {
                // Never below the pre-buffered level for a whole window: the
                // surplus is not needed to ride out the input's bursts.
                if (windowMin_ != INT64_MAX && windowMin_ > prebuf_) {
                    const int64_t frameBytes = static_cast<int64_t>(sizeof(float) * outChannels_);
                    dropBytes_ = static_cast<size_t>((windowMin_ - prebuf_) / frameBytes * frameBytes);
                }
                windowMin_ = INT64_MAX;
                windowBlocks_ = 0;
            }
            const size_t skip = std::min(dropBytes_, bytes);
            dropBytes_ -= skip;
            data += skip;
            bytes -= skip;
            if (bytes == 0) return;
        }
        pa_stream_write(play_, data, bytes, nullptr, 0, PA_SEEK_RELATIVE);
    }

    static constexpr AudioStreamStatus kOutputUnderflow = 0x2;

    // Library thread only.
    std::vector<DeviceEntry> devices_;
    pa_threaded_mainloop* loop_ = nullptr;

    // Set by the library thread under the loop's lock (or before the loop runs);
    // used by the loop thread in libpulse's callbacks, which hold that lock.
    pa_context* context_ = nullptr;
    pa_stream* play_ = nullptr;
    pa_stream* record_ = nullptr;
    bool closing_ = false;
    bool timedOut_ = false;
    AudioStreamCallback callback_ = nullptr;
    void* userData_ = nullptr;
    AudioErrorSink errors_;
    unsigned int block_ = kDefaultBlockFrames;
    unsigned int rate_ = 48000;
    unsigned int targetBlocks_ = kPlaybackBlocks;
    unsigned int outChannels_ = 0;
    unsigned int inChannels_ = 0;
    bool realtime_ = false;
    int priority_ = 0;
    int64_t prebuf_ = 0;
    unsigned int windowLength_ = 1;

    // The loop thread's while the stream runs (reset under the lock by the
    // library thread at open and start).
    std::vector<float> outBlock_;
    std::vector<float> inBlock_;
    unsigned int inFill_ = 0;
    double streamTime_ = 0.0;
    AudioStreamStatus pendingStatus_ = 0;
    size_t dropBytes_ = 0;
    int64_t windowMin_ = INT64_MAX;
    unsigned int windowBlocks_ = 0;
    bool reported_ = false;
    bool priorityRaised_ = false;
    bool timingAsked_ = false;

    // Written by both threads (the loop thread on a loss or a callback's stop),
    // read from any thread.
    std::atomic<bool> open_{false};
    std::atomic<bool> running_{false};
};

}  // namespace

std::unique_ptr<AudioBackend> makePulseBackend() { return std::make_unique<PulseBackend>(); }

}  // namespace brevlin::clap_host::standalone
