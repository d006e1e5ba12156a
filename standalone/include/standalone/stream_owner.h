// The audio stream and everything known about its life. The stream has a library
// object of its own, which only opens, starts, stops and closes it: device
// look-ups go elsewhere (DeviceCatalogue), so none of their failures can stop it.
//
// Its state changes here and nowhere else:
//
//   Closed --open--> Open --start--> Running --close--> Closed
//   Running --the library ends it--> EndedByLibrary --close--> Closed
//   any call that does not answer --> NotAnswering (like Closed for the next open)
//
// The library ends a stream on its own when its device fails (it stops the
// stream and reports the error from its own thread) or when its JACK server goes
// away (it closes the stream from a thread of its own, and says nothing). That is
// seen on the main thread by the first operation after it, and handed once to
// `onEnded`, which decides both what the user is told and what becomes of the MIDI
// inputs.
//
// RtAudio 5's ALSA and PulseAudio streams never end on their own: a failed read or
// write is only a warning, and their thread goes on. With the device or the sound
// server gone, that thread either calls back as fast as the failing calls return
// (a core spinning, the plug-in run many times faster than real time), or sticks
// inside the audio library for good. So on every audio system but JACK, whose
// blocks come from the server's own clock, the stream is watched:
// - a stream whose blocks come much faster than real time has lost its device: its
//   callback stops calling the host and has the library abort the stream;
// - a stream running without a block for `stallBound` (longer while it starts) has
//   lost its device too: the library object, whose thread is stuck, is left
//   behind without another call.
//
// Threads: the main thread calls everything; the library's threads call only the
// stream's error sink, which publishes the first error with release.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "standalone/audio_api.h"
#include "standalone/audio_backend.h"
#include "standalone/audio_system_calls.h"
#include "standalone/library_thread.h"

namespace brevlin::clap_host::standalone {

enum class StreamState { Closed, Open, Running, EndedByLibrary, NotAnswering };

struct StreamEnd {
    // The library stopped the stream for an error (a device lost); otherwise it
    // closed the stream silently: its server went away.
    bool deviceFailed = false;
    // The library said nothing, but the stream's blocks ran away or stopped (see
    // above): its device or its sound server is gone, which of them is not known.
    bool seenByTheWatch = false;
    AudioApi api = AudioApi::Unspecified;  // the audio system the stream ran on
    std::string message;                   // the library's words, when it had any
};

class StreamOwner {
public:
    // How long a running stream may go without a block before it counts as lost;
    // in its first seconds, this many times as long.
    static constexpr std::chrono::milliseconds kStallBound{1000};
    static constexpr int kUnsettledStallFactor = 5;

    StreamOwner(AudioBackendFactory factory, std::chrono::milliseconds bound, AudioSystemCalls& calls);
    ~StreamOwner();
    StreamOwner(const StreamOwner&) = delete;
    StreamOwner& operator=(const StreamOwner&) = delete;

    // Main thread: told once about every stream the library ends.
    std::function<void(const StreamEnd&)> onEnded;

    // Each of these first notices a stream the library ended.
    StreamState state();
    // The stream exists: open, running, or ended but not yet closed.
    bool isOpen();
    bool isRunning();

    // From Closed or NotAnswering: opens a stream on `api` with its own library
    // object (made anew when the audio system differs or the last one did not
    // answer). Devices are named by their positions in that system.
    AudioErrorType open(AudioApi api, const AudioStreamParameters* output, const AudioStreamParameters* input,
                        AudioFormat format, unsigned int sampleRate, unsigned int* frames,
                        AudioStreamCallback callback, void* userData, const AudioStreamOptions& options,
                        std::string& message);
    // Open to Running. A stream that does not run afterwards is closed and the
    // failure returned.
    AudioErrorType start(std::string& message);
    // To Closed: a running stream is aborted, without waiting for the device to
    // drain (callers silence it first: a drain may wait without bound in RtAudio
    // 5's JACK backend), then closed; one the library ended is closed as it is.
    // A watched stream quiet for a quarter of `stallBound` is stuck inside the
    // library: its library is left behind instead (NotAnswering).
    void close();

    // How long the running stream has gone without a block (since it started, when
    // none came yet); zero when no stream runs.
    std::chrono::nanoseconds sinceLastBlock() const;

    // Tests shorten it.
    std::chrono::milliseconds stallBound = kStallBound;

private:
    struct EndReport;
    // The callback the library calls: the watch in front of the caller's.
    static int watchedBlock(void* output, void* input, unsigned int frames, double streamTime,
                            AudioStreamStatus status, void* report);
    void noticeEnd();
    // Gives the stream's library up without another call into it.
    void leaveLibraryBehind();
    // How long the current stream may go without a block.
    std::chrono::milliseconds quietBound() const;
    // Runs one call on the stream's library; one that does not answer leaves the
    // library behind.
    AudioErrorType call(std::function<void(AudioBackend&)> what, std::string& message);

    AudioBackendFactory factory_;
    std::chrono::milliseconds bound_;
    std::unique_ptr<LibraryThread> library_;
    AudioApi api_ = AudioApi::Unspecified;  // of library_
    StreamState state_ = StreamState::Closed;
    // The current stream's first error and its watch; shared with its sink, which
    // may outlive this object in a library left behind, and which the stream's
    // callback reaches as its user data.
    std::shared_ptr<EndReport> report_;
    AudioSystemCalls& calls_;
};

}  // namespace brevlin::clap_host::standalone
