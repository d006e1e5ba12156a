/*
 * LibraryThread runs every call into an audio library on one worker thread and waits for each
 * answer no longer than a bound. The constructor starts the thread and posts the library's
 * creation as the first job, and run passes on later calls only if that creation succeeded. post
 * queues a shared Job and waits on the condition variable until the thread marks it done. A
 * timeout clears answering_ for good, so every later post fails at once. The destructor posts a
 * reset of the library and joins only if that still gets an answer; otherwise it detaches, and
 * Shared stays alive with the thread.
 */
#include "standalone/library_thread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace brevlin::clap_host::standalone {

namespace {

// Held by shared_ptr in both the queue and post, so a job the owner gave up waiting on stays valid
// when the thread finishes it late.
struct Job {
    std::function<void(std::unique_ptr<AudioBackend>&)> call;
    // Written by the thread under the mutex, read by the owner once `done`.
    bool done = false;
    AudioErrorType type = kAudioNoError;
    std::string message;
};

// Runs one call into the library; what it throws comes back as a type and message.
AudioErrorType attempt(Job& job, std::unique_ptr<AudioBackend>& library) {
    try {
        job.call(library);
        return kAudioNoError;
    } catch (const AudioBackendError& e) {
        job.message = e.what();
        return e.type();
    } catch (const std::exception& e) {
        job.message = e.what();
        return kAudioUnknownError;
    } catch (...) {
        job.message = "unknown audio library failure";
        return kAudioUnknownError;
    }
}

}  // namespace

// Owned by the thread and by the owner together: a thread left behind keeps it,
// and with it its library, alive for good.
struct LibraryThread::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> jobs;
    bool quit = false;
    std::unique_ptr<AudioBackend> library;  // the thread's (see the header)
};

LibraryThread::LibraryThread(const AudioBackendFactory& factory, AudioApi api, std::chrono::milliseconds bound,
                             const AudioSystemCalls& calls)
    : shared_(std::make_shared<Shared>()), bound_(bound), calls_(calls) {
    thread_ = std::thread([shared = shared_] {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(shared->mutex);
                // The thread returns only once quit is set and the queue is empty, so jobs queued
                // before quit still run.
                shared->changed.wait(lock, [&] { return shared->quit || !shared->jobs.empty(); });
                if (shared->jobs.empty()) return;
                job = std::move(shared->jobs.front());
                shared->jobs.pop_front();
            }
            // Runs without the mutex, so a stuck call cannot hold up post's wait_for, which still
            // times out.
            const AudioErrorType type = attempt(*job, shared->library);
            {
                std::lock_guard lock(shared->mutex);
                job->type = type;
                job->done = true;
            }
            // notify_all, because the worker and post's waiter share one condition variable.
            shared->changed.notify_all();
        }
    });
    madeType_ = post(
        [factory, api](std::unique_ptr<AudioBackend>& library) {
            library = factory(api);
            if (library == nullptr) throw AudioBackendError(kAudioNoDevicesFound, "no audio library available");
            library->showWarnings(false);  // the adapter reports what matters itself
        },
        madeMessage_);
}

LibraryThread::~LibraryThread() {
    std::string message;
    // Joining is only done when the reset answered within the bound; a thread stuck in the library
    // would make join wait for good.
    if (answering_ && post([](std::unique_ptr<AudioBackend>& library) { library.reset(); }, message) !=
                          kAudioSystemNotAnswering) {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->quit = true;
        }
        shared_->changed.notify_all();
        thread_.join();
        return;
    }
    thread_.detach();
}

AudioErrorType LibraryThread::post(std::function<void(std::unique_ptr<AudioBackend>&)> call, std::string& message) {
    if (!answering_) {
        message = "the audio system did not answer before";
        return kAudioSystemNotAnswering;
    }
    auto job = std::make_shared<Job>();
    job->call = std::move(call);
    std::unique_lock lock(shared_->mutex);
    shared_->jobs.push_back(job);
    shared_->changed.notify_all();
    const std::chrono::milliseconds bound = calls_.boundFor(bound_);
    // On a timeout the job stays queued or running, and its later result is never read.
    if (!shared_->changed.wait_for(lock, bound, [&] { return job->done; })) {
        answering_ = false;
        message = "the audio system did not answer within " + std::to_string(bound.count()) + " ms";
        return kAudioSystemNotAnswering;
    }
    message = std::move(job->message);
    return job->type;
}

AudioErrorType LibraryThread::run(std::function<void(AudioBackend&)> call, std::string& message) {
    // A failed creation is kept and handed back on every call, so no call reaches a null library.
    if (madeType_ != kAudioNoError) {
        message = madeMessage_;
        return madeType_;
    }
    return post([call = std::move(call)](std::unique_ptr<AudioBackend>& library) { call(*library); }, message);
}

// Reads the library from the caller's thread, not through post. The earlier checks keep it from
// touching a library that was never made, or one whose thread stopped answering.
bool LibraryThread::streamOpen() const { return answering_ && madeType_ == kAudioNoError && shared_->library->isStreamOpen(); }

bool LibraryThread::streamRunning() const {
    return answering_ && madeType_ == kAudioNoError && shared_->library->isStreamRunning();
}

}  // namespace brevlin::clap_host::standalone
