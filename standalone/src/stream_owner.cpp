#include "standalone/stream_owner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

namespace brevlin::clap_host::standalone {

namespace {

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A stream may run ahead of real time for a while: it fills the device's buffer
// at its start and catches up after a late wake-up. Beyond twice real time for
// half a second's worth of frames, it is calling back on a device that is gone.
constexpr double kPaceTolerance = 2.0;
constexpr double kPaceAllowanceSeconds = 0.5;
constexpr int64_t kSettlingNanoseconds = 2'000'000'000;

}  // namespace

// One stream's first error and its watch, shared by the main thread, the
// library's error sink and the stream's callback.
struct StreamOwner::EndReport {
    // The first error, from whichever thread.
    std::atomic<int> type{kAudioNoError};
    std::atomic<bool> ready{false};  // text and length are written before, read after
    char text[256]{};
    size_t length = 0;

    // Set on the main thread before the stream starts; the library's start
    // publishes them to the stream's thread.
    AudioStreamCallback callback = nullptr;
    void* userData = nullptr;
    unsigned int outputChannels = 0;
    bool watched = false;  // not on JACK, whose blocks come from its server's clock
    double sampleRate = 0;

    // Written by the stream's thread (release), read by the main thread (acquire).
    std::atomic<int64_t> lastBlockAt{0};  // steady clock; the start's time before the first block
    std::atomic<bool> ranAway{false};
    // Blocks have come for kSettlingSeconds. Before, they may pause longer: ALSA's
    // plug-in for a sound server was seen to wait 1.4 s after the first block.
    std::atomic<bool> settled{false};

    // The stream's thread only: frames it may still take ahead of real time, and
    // when its first block came.
    double credit = 0;
    int64_t creditAt = 0;
    int64_t firstBlockAt = 0;

    // No allocation: this may be the stream's own thread.
    void take(AudioErrorType reported, const std::string& message) noexcept {
        if (reported == kAudioWarning) return;
        int none = kAudioNoError;
        if (!type.compare_exchange_strong(none, reported, std::memory_order_acq_rel)) return;
        length = std::min(message.size(), sizeof text);
        std::memcpy(text, message.data(), length);
        ready.store(true, std::memory_order_release);
    }

    // The stream's thread, at every block: false once it runs away from real time.
    bool keepsPace(int64_t now, unsigned int frames) {
        const double allowance = sampleRate * kPaceAllowanceSeconds;
        const double earned = static_cast<double>(now - creditAt) * 1e-9 * sampleRate * kPaceTolerance;
        credit = creditAt == 0 ? allowance : std::min(allowance, credit + earned);
        creditAt = now;
        credit -= frames;
        if (firstBlockAt == 0) firstBlockAt = now;
        if (now - firstBlockAt >= kSettlingNanoseconds) settled.store(true, std::memory_order_release);
        return credit >= 0;
    }
};

// Not noexcept, and no handler: the unwind of the stream thread's cancellation
// must pass through to the library's frames (see rtaCallback).
int StreamOwner::watchedBlock(void* output, void* input, unsigned int frames, double streamTime,
                              AudioStreamStatus status, void* report) {
    EndReport& r = *static_cast<EndReport*>(report);
    const int64_t now = steadyNanoseconds();
    r.lastBlockAt.store(now, std::memory_order_release);
    if (!r.watched) return r.callback(output, input, frames, streamTime, status, r.userData);
    if (r.ranAway.load(std::memory_order_acquire) || !r.keepsPace(now, frames)) {
        r.ranAway.store(true, std::memory_order_release);
        if (output != nullptr)
            std::fill_n(static_cast<float*>(output), static_cast<size_t>(frames) * r.outputChannels, 0.0f);
        return 2;  // the library aborts the stream; its thread then waits instead of spinning
    }
    return r.callback(output, input, frames, streamTime, status, r.userData);
}

StreamOwner::StreamOwner(AudioBackendFactory factory, std::chrono::milliseconds bound, AudioSystemCalls& calls)
    : factory_(std::move(factory)), bound_(bound), report_(std::make_shared<EndReport>()), calls_(calls) {}

StreamOwner::~StreamOwner() {
    // Going away is not the library ending the stream.
    onEnded = nullptr;
    close();
}

void StreamOwner::noticeEnd() {
    if (state_ != StreamState::Running) return;
    // A stream that ran away has its library abort it from the stream's thread; one
    // whose library ignores that is ended here all the same (close aborts it).
    const bool ranAway = report_->ranAway.load(std::memory_order_acquire);
    // While the library's own thread closes a JACK stream, the stream still reads
    // as running; once it reads otherwise, that thread is done with the library.
    if (library_->streamRunning() && !ranAway) {
        if (!report_->watched || sinceLastBlock() < quietBound()) return;
        // Its thread is stuck inside the library: any call would stick too.
        leaveLibraryBehind();
        StreamEnd end;
        end.api = api_;
        end.deviceFailed = true;
        end.seenByTheWatch = true;
        if (onEnded) onEnded(end);
        return;
    }
    state_ = StreamState::EndedByLibrary;
    StreamEnd end;
    end.api = api_;
    // The library stops the stream before it reports why, so the report may still
    // be on its way; but only a lost server closes the stream as well.
    end.deviceFailed = library_->streamOpen();
    end.seenByTheWatch = ranAway;
    if (report_->ready.load(std::memory_order_acquire)) {
        end.deviceFailed = true;
        end.message.assign(report_->text, report_->length);
    }
    if (onEnded) onEnded(end);
}

void StreamOwner::leaveLibraryBehind() {
    library_->leaveBehind();
    library_.reset();  // with whatever stream it holds
    calls_.leftBehind(api_);
    state_ = StreamState::NotAnswering;
}

std::chrono::milliseconds StreamOwner::quietBound() const {
    return report_->settled.load(std::memory_order_acquire) ? stallBound : stallBound * kUnsettledStallFactor;
}

std::chrono::nanoseconds StreamOwner::sinceLastBlock() const {
    if (state_ != StreamState::Running) return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(steadyNanoseconds() - report_->lastBlockAt.load(std::memory_order_acquire));
}

StreamState StreamOwner::state() {
    noticeEnd();
    return state_;
}

bool StreamOwner::isOpen() {
    const StreamState now = state();
    return now == StreamState::Open || now == StreamState::Running || now == StreamState::EndedByLibrary;
}

bool StreamOwner::isRunning() { return state() == StreamState::Running; }

AudioErrorType StreamOwner::call(std::function<void(AudioBackend&)> what, std::string& message) {
    const AudioErrorType result = library_->run(std::move(what), message);
    if (result == kAudioSystemNotAnswering) leaveLibraryBehind();
    return result;
}

AudioErrorType StreamOwner::open(AudioApi api, const AudioStreamParameters* output,
                                 const AudioStreamParameters* input, AudioFormat format, unsigned int sampleRate,
                                 unsigned int* frames, AudioStreamCallback callback, void* userData,
                                 const AudioStreamOptions& options, std::string& message) {
    const StreamState now = state();
    if (now != StreamState::Closed && now != StreamState::NotAnswering) {
        message = "a stream is open already";
        return kAudioInvalidUse;
    }
    if (library_ == nullptr || api_ != api) {
        library_.reset();
        library_ = std::make_unique<LibraryThread>(factory_, api, bound_, calls_);
        api_ = api;
    }
    state_ = StreamState::Closed;
    // The call may outlive this one (see LibraryThread): it takes copies.
    auto report = std::make_shared<EndReport>();
    report->callback = callback;
    report->userData = userData;
    report->outputChannels = output != nullptr ? output->nChannels : 0;
    report->watched = api_ != AudioApi::UnixJack;
    report->sampleRate = sampleRate;
    const AudioStreamParameters out = output != nullptr ? *output : AudioStreamParameters{};
    const AudioStreamParameters in = input != nullptr ? *input : AudioStreamParameters{};
    const bool hasOutput = output != nullptr, hasInput = input != nullptr;
    const unsigned int asked = *frames;
    auto chosen = std::make_shared<unsigned int>(asked);
    AudioErrorType result = call(
        [=](AudioBackend& library) {
            AudioStreamOptions given = options;
            unsigned int size = asked;
            library.openStream(hasOutput ? &out : nullptr, hasInput ? &in : nullptr, format, sampleRate, &size,
                               &StreamOwner::watchedBlock, report.get(), &given,
                               [report](AudioErrorType type, const std::string& text) { report->take(type, text); });
            *chosen = size;
        },
        message);
    if (result == kAudioSystemNotAnswering) return result;
    if (result != kAudioNoError) {
        // Whatever the failed open left: a stream that is open refuses the next one.
        std::string ignored;
        if (library_->streamOpen()) call([](AudioBackend& library) { library.closeStream(); }, ignored);
        return result;
    }
    *frames = *chosen;
    report_ = std::move(report);
    state_ = StreamState::Open;
    return kAudioNoError;
}

AudioErrorType StreamOwner::start(std::string& message) {
    if (state() != StreamState::Open) {
        message = "no stream is open to start";
        return kAudioInvalidUse;
    }
    report_->lastBlockAt.store(steadyNanoseconds(), std::memory_order_release);
    AudioErrorType result = call([](AudioBackend& library) { library.startStream(); }, message);
    if (result == kAudioSystemNotAnswering) return result;
    if (result == kAudioNoError && library_->streamRunning()) {
        state_ = StreamState::Running;
        return kAudioNoError;
    }
    // With a stream open, RtAudio reports a failed start through the stream's
    // error callback instead of throwing.
    if (result == kAudioNoError) {
        const bool reported = report_->ready.load(std::memory_order_acquire);
        result = reported ? static_cast<AudioErrorType>(report_->type.load(std::memory_order_acquire))
                          : kAudioSystemError;
        message = reported ? std::string(report_->text, report_->length) : "the stream did not start";
    }
    close();
    return result;
}

void StreamOwner::close() {
    const StreamState now = state();
    if (now == StreamState::Closed || now == StreamState::NotAnswering) return;
    // A watched stream that has gone quiet has its thread stuck inside the
    // library, holding the stream's lock that abort and close take.
    if (now == StreamState::Running && report_->watched && sinceLastBlock() > quietBound() / 4) {
        leaveLibraryBehind();
        return;
    }
    std::string ignored;
    if (library_->streamRunning() &&
        call([](AudioBackend& library) { library.abortStream(); }, ignored) == kAudioSystemNotAnswering)
        return;
    if (library_->streamOpen() &&
        call([](AudioBackend& library) { library.closeStream(); }, ignored) == kAudioSystemNotAnswering)
        return;
    state_ = StreamState::Closed;
}

}  // namespace brevlin::clap_host::standalone
