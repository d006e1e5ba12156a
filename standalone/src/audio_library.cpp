/*
 * AudioLibrary pairs a device catalogue with a stream and opens the stream by the catalogue's ids.
 * openStream turns each given device id into the backend's position through the catalogue, then
 * opens the stream. If that fails, the system answered and no stream is open, it retries once
 * after a fresh look at the devices. Every result passes through reported, which hands errors to
 * the callback.
 */
#include "standalone/audio_library.h"

#include <utility>

namespace brevlin::clap_host::standalone {

AudioLibrary::AudioLibrary(AudioApi api, AudioErrorCallback errorCallback, const AudioBackendFactory& factory,
                           std::chrono::milliseconds answerBound, AudioSystemCalls& calls)
    : devices(api, factory, answerBound, calls),
      stream(factory, answerBound, calls),
      errorCallback_(std::move(errorCallback)) {}

// Hands any error to the callback, if one was given, and returns the type unchanged so that
// callers can return it directly.
AudioErrorType AudioLibrary::reported(AudioErrorType type, const std::string& message) const {
    if (type != kAudioNoError && errorCallback_) errorCallback_(type, message);
    return type;
}

AudioErrorType AudioLibrary::openOnce(const AudioStreamParameters* output, const AudioStreamParameters* input,
                                      AudioFormat format, unsigned int sampleRate, unsigned int* bufferFrames,
                                      AudioStreamCallback callback, void* userData,
                                      const AudioStreamOptions& options, std::string& message) {
    AudioStreamParameters out, in;
    // A direction that was not given stays null; each given one is copied with its id swapped for
    // the backend's position.
    for (auto [given, mapped] : {std::pair{output, &out}, std::pair{input, &in}}) {
        if (given == nullptr) continue;
        *mapped = *given;
        // This process's own client is left out of the lists, so a device after it moves down one:
        // own client at position 2 and device at 5 opens position 4.
        if (!devices.positionForOpen(given->deviceId, &mapped->deviceId)) {
            message = "AudioLibrary::openStream: device id " + std::to_string(given->deviceId) + " not found";
            return kAudioInvalidParameter;
        }
    }
    return stream.open(devices.getBackendApi(), output != nullptr ? &out : nullptr, input != nullptr ? &in : nullptr,
                       format, sampleRate, bufferFrames, callback, userData, options, message);
}

AudioErrorType AudioLibrary::openStream(AudioStreamParameters* output, AudioStreamParameters* input,
                                        AudioFormat format, unsigned int sampleRate, unsigned int* bufferFrames,
                                        AudioStreamCallback callback, void* userData, AudioStreamOptions* options) {
    if (output == nullptr && input == nullptr)
        return reported(kAudioInvalidUse, "AudioLibrary::openStream: input and output parameters are both missing");
    const AudioStreamOptions given = options != nullptr ? *options : AudioStreamOptions{};
    // Set before any look, so that the lists leave this stream's own client out.
    if (!given.streamName.empty()) devices.setOwnClient(given.streamName);
    // The open may change *bufferFrames; the requested size is kept so that the retry asks for the
    // same one.
    const unsigned int frames = *bufferFrames;
    std::string message;
    AudioErrorType result =
        openOnce(output, input, format, sampleRate, bufferFrames, callback, userData, given, message);
    std::string lookFailure;
    if (result != kAudioNoError && result != kAudioSystemNotAnswering && !stream.isOpen() &&
        devices.refreshDevices(false, lookFailure) == kAudioNoError) {
        *bufferFrames = frames;
        result = openOnce(output, input, format, sampleRate, bufferFrames, callback, userData, given, message);
    }
    return reported(result, message);
}

AudioErrorType AudioLibrary::startStream() {
    std::string message;
    const AudioErrorType result = stream.start(message);
    return reported(result, message);
}

}  // namespace brevlin::clap_host::standalone
