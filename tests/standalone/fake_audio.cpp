/*
 * A scripted audio backend for tests. FakeAudioSystem holds the device list, default positions and
 * fault switches, and every FakeAudioBackend its factory makes reads them on each call and counts
 * its probes, opens, starts, stops, aborts and closes back into it. Device positions index the
 * visible list, which gains one extra device while a stream with a name is open. openStream
 * records the request and must come before startStream, which runs a detached thread calling the
 * stream callback at the device's pace until running_ is cleared. gateMutex and gate tie together
 * hung lookups, stuck streams and thread ends, which tests wait on or release through the system's
 * methods.
 */
#include "fake_audio.h"

#include <algorithm>

namespace satest {

// Throws before counting, so backendsMade counts only backends handed out. Each backend holds a
// reference to the system, which must outlive it.
AudioBackendFactory FakeAudioSystem::factory() {
    return [this](AudioApi) -> std::unique_ptr<AudioBackend> {
        if (failConstruction) throw AudioBackendError(kAudioDriverError, "no audio system here");
        ++backendsMade;
        return std::make_unique<FakeAudioBackend>(*this);
    };
}

// Only the open client's name is read under clientMutex. When a name is set, it shows as one more
// device after the scripted ones, with 2 inputs and 2 outputs at 48000.
std::vector<FakeDevice> FakeAudioBackend::visible() const {
    std::vector<FakeDevice> devices = system_.devices;
    std::lock_guard lock(system_.clientMutex);
    if (!system_.openClient.empty()) devices.push_back({system_.openClient, 2, 2, {48000}, 48000});
    return devices;
}

// Counts and device looks share this counter, and the hook sees the value after the increment, so
// the first probe is number 1.
void FakeAudioBackend::probe() {
    ++system_.probes;
    if (system_.beforeProbe) system_.beforeProbe(system_.probes);
}

// Lifts the hang, wakes every waiter, then waits until each hung call has left hangUntilReleased.
void FakeAudioSystem::releaseLookups() {
    std::unique_lock lock(gateMutex);
    lookupsHang = false;
    gate.notify_all();
    gate.wait(lock, [&] { return hanging == 0; });
}

// Marks this backend hung, so later looks, opens, aborts and closes on it throw, and raises
// hanging, which makes opens, aborts and closes on any backend of the system hang too. Once
// released it always ends by throwing.
void FakeAudioBackend::hangUntilReleased() {
    hung_ = true;
    std::unique_lock lock(system_.gateMutex);
    ++system_.hanging;
    system_.gate.notify_all();
    system_.gate.wait(lock, [&] { return !system_.lookupsHang.load(); });
    // Released first because endThread waits on gateMutex, and the stream thread's exit needs that
    // mutex to count itself out.
    lock.unlock();
    endThread();  // a stream left behind with it calls back no more either
    lock.lock();
    --system_.hanging;
    system_.gate.notify_all();
    throw AudioBackendError(kAudioDriverError, "released");
}

// Acts as a lock held by a hung look: while any backend hangs, this call runs onHeldCall and then
// hangs itself until released.
void FakeAudioBackend::waitForTheClientLock() {
    if (hung_) throw AudioBackendError(kAudioDriverError, "released");
    bool held = false;
    {
        std::lock_guard lock(system_.gateMutex);
        held = system_.hanging > 0;
    }
    if (!held) return;
    if (system_.onHeldCall) system_.onHeldCall();
    hangUntilReleased();
}

// A hung lookup throws before probe and adds no probe. A forced zero count does add one, the
// single extra probe of the failed-count case.
unsigned int FakeAudioBackend::deviceCount() {
    if (hung_) throw AudioBackendError(kAudioDriverError, "released");
    if (system_.lookupsHang.load()) hangUntilReleased();
    probe();
    if (system_.emptyCounts > 0) {
        --system_.emptyCounts;
        return 0;
    }
    return static_cast<unsigned int>(visible().size());
}

// The probe is counted before the index check, so a look past a vanished device still counts, as
// the 5 probes of the dropped-device case need. With invalidProbes set, it throws when no stream
// runs here; when one runs, it aborts the thread, reports through the stream's sink and returns an
// empty record.
BackendDeviceInfo FakeAudioBackend::deviceInfo(unsigned int index) {
    if (hung_) throw AudioBackendError(kAudioDriverError, "released");
    probe();
    const std::vector<FakeDevice> devices = visible();
    if (index >= devices.size()) throw AudioBackendError(kAudioInvalidParameter, "device index out of range");
    BackendDeviceInfo info;
    if (system_.invalidProbes > 0) {
        --system_.invalidProbes;
        if (!running_ || !errors_) throw AudioBackendError(kAudioInvalidUse, "device ID is invalid!");
        ++system_.aborts;
        endThread();
        errors_(kAudioInvalidUse, "device ID is invalid!");
        return info;
    }
    if (system_.failedProbes > 0) {
        --system_.failedProbes;
        return info;
    }
    const FakeDevice& d = devices[index];
    info.name = d.name;
    // A busy device returns its name with probed false and no channels or rates.
    if (!d.probed) return info;
    info.probed = true;
    info.inputChannels = d.inputs;
    info.outputChannels = d.outputs;
    info.duplexChannels = std::min(d.inputs, d.outputs);
    // A default needs channels in that direction, so index 0 as default input means nothing when
    // device 0 has no inputs.
    info.isDefaultInput = index == system_.defaultInput && d.inputs > 0;
    info.isDefaultOutput = index == system_.defaultOutput && d.outputs > 0;
    info.sampleRates = d.rates;
    info.preferredSampleRate = d.preferred;
    info.nativeFormats = kAudioFloat32;
    return info;
}

// Checks run in this order: client lock, already open, each direction's channels and position,
// queued refusals, then openFailure. Any of them throws before opens is touched, so a refused open
// leaves no record. Positions are checked against visible(), open client included.
void FakeAudioBackend::openStream(const AudioStreamParameters* output, const AudioStreamParameters* input,
                                  AudioFormat, unsigned int sampleRate, unsigned int* frames,
                                  AudioStreamCallback callback, void* userData, AudioStreamOptions* options,
                                  AudioErrorSink errors) {
    waitForTheClientLock();
    if (open_) throw AudioBackendError(kAudioInvalidUse, "a stream is open already");
    for (const auto* p : {output, input}) {
        if (p == nullptr) continue;
        if (p->nChannels < 1) throw AudioBackendError(kAudioInvalidUse, "no channels asked for");
        if (p->deviceId >= visible().size()) throw AudioBackendError(kAudioInvalidParameter, "no such device");
    }
    if (system_.refusedOpens > 0) {
        --system_.refusedOpens;
        throw AudioBackendError(kAudioInvalidUse, "output device parameter value is invalid");
    }
    if (system_.openFailure != kAudioNoError) throw AudioBackendError(system_.openFailure, "the driver refuses");
    FakeAudioSystem::Open record;
    record.hasOutput = output != nullptr;
    record.hasInput = input != nullptr;
    if (output != nullptr) record.output = *output;
    if (input != nullptr) record.input = *input;
    record.rate = sampleRate;
    record.framesAsked = *frames;
    if (options != nullptr) record.options = *options;
    system_.opens.push_back(record);
    // framesAsked has already kept the request before chosenFrames overwrites it.
    if (system_.chosenFrames != 0) *frames = system_.chosenFrames;
    open_ = true;
    streamName_ = options != nullptr ? options->streamName : "";
    system_.setOpenClient(streamName_);
    callback_ = callback;
    userData_ = userData;
    errors_ = std::move(errors);
    frames_ = *frames;
    // A rate of 0 paces the thread as 48000.
    rate_ = sampleRate != 0 ? sampleRate : 48000;
    inChannels_ = input != nullptr ? input->nChannels : 0;
    outChannels_ = output != nullptr ? output->nChannels : 0;
}

// Waiting on the previous thread first means two threads of one backend never run at once.
// running_ and the thread count are set before the thread is launched, so endThread and
// awaitStreamThreads already see it.
void FakeAudioBackend::startStream() {
    if (!open_) throw AudioBackendError(kAudioInvalidUse, "no stream open");
    ++system_.starts;
    awaitThread();  // the thread of a stream the server took away
    running_.store(true, std::memory_order_release);
    {
        std::lock_guard lock(system_.gateMutex);
        ++system_.streamThreads;
        threadRuns_ = true;
    }
    // Detached, and awaited through the gate: a backend that is never destroyed (a
    // host kept at quit) leaves no thread unjoined.
    std::thread([this] {
        // Counted out on every way out of the thread.
        struct Ended {
            FakeAudioBackend& backend;
            ~Ended() {
                std::lock_guard lock(backend.system_.gateMutex);
                --backend.system_.streamThreads;
                backend.threadRuns_ = false;
                backend.system_.gate.notify_all();
            }
        } ended{*this};
        std::vector<float> in(static_cast<size_t>(frames_) * inChannels_);
        std::vector<float> out(static_cast<size_t>(frames_) * outChannels_);
        // The input ramps up from 0.001 so the callback gets non-silent input.
        for (size_t i = 0; i < in.size(); ++i) in[i] = 0.001f * static_cast<float>(i + 1);
        // Blocks at the device's pace, as the real library waits on its device.
        const auto period = std::chrono::nanoseconds(1'000'000'000LL * frames_ / rate_);
        // Each block is due one period after the last. With 256 frames at 48000 Hz the period is
        // 1e9 × 256 / 48000 = 5333333 ns after integer division.
        auto due = std::chrono::steady_clock::now();
        while (running_.load(std::memory_order_acquire)) {
            // A failure set by a test is consumed once and reported through the stream's sink, and
            // it ends the thread with the stream still open.
            if (const AudioErrorType failure = system_.streamFailure.exchange(kAudioNoError);
                failure != kAudioNoError) {
                running_.store(false, std::memory_order_release);
                errors_(failure, "the device went away");
                break;
            }
            // The server taking the stream clears the open client and open_ without counting a
            // close, which leaves closeStream nothing to do.
            if (system_.serverGoes.exchange(false)) {
                system_.setOpenClient("");
                open_.store(false, std::memory_order_release);  // running until closed, as RtAudio's state
                running_.store(false, std::memory_order_release);
                break;
            }
            // A stuck stream parks until released and then returns. Ended still counts the thread
            // out, but lastOutput is not written.
            if (system_.streamSticks.load()) {
                waitForAStuckStream();
                return;  // released: it touches nothing more
            }
            const bool lost = system_.deviceGoes.load();
            if (system_.runBlocks.load(std::memory_order_acquire)) {
                // RtAudio aborts the stream when the callback answers 2, and its
                // thread then waits for a start.
                if (callback_(outChannels_ > 0 ? out.data() : nullptr, inChannels_ > 0 ? in.data() : nullptr, frames_,
                              0.0, 0, userData_) == 2) {
                    ++system_.aborts;
                    running_.store(false, std::memory_order_release);
                    break;
                }
                // Counted only for blocks the callback accepted.
                system_.streamThreadBlocks.fetch_add(1, std::memory_order_release);
            }
            // With the device lost the callback still runs each pass, a warning follows it, and
            // continue skips the sleep, so blocks come as fast as the loop turns.
            if (lost) {
                errors_(kAudioWarning, "audio write error, Connection terminated.");
                continue;
            }
            due += period;
            std::this_thread::sleep_until(due);
        }
        // The last output buffer is kept so tests can check that the final blocks were silent.
        system_.lastOutput = out;
    }).detach();
}

// Counts itself in stuckInside so releaseStuckStream can wait for it to leave.
void FakeAudioBackend::waitForAStuckStream() {
    std::unique_lock lock(system_.gateMutex);
    ++system_.stuckInside;
    system_.gate.notify_all();
    system_.gate.wait(lock, [&] { return !system_.streamSticks.load(); });
    --system_.stuckInside;
    system_.gate.notify_all();
}

// Gives up after 20 seconds, with threads possibly still counted, rather than blocking forever.
void FakeAudioSystem::awaitStreamThreads() {
    std::unique_lock lock(gateMutex);
    gate.wait_for(lock, std::chrono::seconds(20), [&] { return streamThreads == 0; });
}

void FakeAudioSystem::releaseStuckStream() {
    std::unique_lock lock(gateMutex);
    streamSticks = false;
    gate.notify_all();
    gate.wait(lock, [&] { return stuckInside == 0; });
}

// threadRuns_ is cleared by the thread's Ended guard, so this returns at once when no thread was
// started.
void FakeAudioBackend::awaitThread() {
    std::unique_lock lock(system_.gateMutex);
    system_.gate.wait(lock, [&] { return !threadRuns_; });
}

// Clearing running_ first makes the loop end at its next check, and the wait returns once Ended
// has run.
void FakeAudioBackend::endThread() {
    running_.store(false, std::memory_order_release);
    awaitThread();
}

// Unlike abort and close, it skips the client-lock wait. A second stop throws a warning because
// running_ is already clear.
void FakeAudioBackend::stopStream() {
    if (!running_.load(std::memory_order_acquire))
        throw AudioBackendError(kAudioWarning, "the stream is stopped already");
    ++system_.stops;
    endThread();
}

// A stuck stream thread never checks running_, so abort first waits alongside it until the test
// releases it, then counts the abort and ends the thread.
void FakeAudioBackend::abortStream() {
    waitForTheClientLock();
    if (!running_.load(std::memory_order_acquire))
        throw AudioBackendError(kAudioWarning, "the stream is stopped already");
    if (system_.streamSticks.load()) waitForAStuckStream();
    ++system_.aborts;
    endThread();
}

// Does nothing when no stream is open, including after the server took the stream. Otherwise it
// ends the thread before counting the close and dropping the open client.
void FakeAudioBackend::closeStream() {
    waitForTheClientLock();
    if (!open_) return;
    if (system_.streamSticks.load()) waitForAStuckStream();
    endThread();
    ++system_.closes;
    open_ = false;
    system_.setOpenClient("");
}

}  // namespace satest
