// One call into a library that can stick for good (libjack holds a lock of the
// whole process inside a client's open or close), run on a thread of its own while
// the caller waits at most a bound. A call that does not answer in time is left
// behind: its thread is never joined, and it keeps what it owns, so the call must
// own everything it touches.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace brevlin::clap_host::standalone {

// True when `call` returned within `bound`. `call` must not throw.
inline bool answeredWithin(std::chrono::milliseconds bound, std::function<void()> call) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, call = std::move(call)] {
        call();
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    return shared->done.wait_for(lock, bound, [&] { return shared->finished; });
}

}  // namespace brevlin::clap_host::standalone
