// Preloaded into the program by the device look-up tests. libjack can deadlock in
// the close of a short-lived client, holding the lock that every client's open and
// close in the process takes. Here the close of the audio library's look-up
// clients (named "RtApiJack...") never returns from the moment the file that
// LOOKUP_HANG_ARMED_FILE names exists, so a test can let the program start and
// play first; from then on every other open and close waits for good too. So does
// the open of the MIDI library's clients (named "RtMidi...") once the file that
// LOOKUP_HANG_MIDI_OPEN_FILE names exists, which a test makes before the program
// starts, so that its first MIDI input sticks at start-up.
#include <dlfcn.h>
#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> lockHeld{false};

void waitForTheLock() {
    if (!lockHeld.load()) return;
    for (;;) pause();  // a signal's handler may run; the call still never returns
}

// From the moment the file that `armedBy` names exists, the call for the client
// `name` that starts with `prefix` takes the lock for good.
void stickWhenArmed(const char* armedBy, const char* name, const char* prefix) {
    const char* armed = std::getenv(armedBy);
    if (armed != nullptr && name != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0 &&
        access(armed, F_OK) == 0) {
        lockHeld = true;
        waitForTheLock();
    }
}

}  // namespace

extern "C" int jack_client_close(jack_client_t* client) {
    using Close = int (*)(jack_client_t*);
    using Name = char* (*)(jack_client_t*);
    static const auto real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "jack_client_close"));
    static const auto nameOf = reinterpret_cast<Name>(dlsym(RTLD_NEXT, "jack_get_client_name"));
    waitForTheLock();
    stickWhenArmed("LOOKUP_HANG_ARMED_FILE", client != nullptr ? nameOf(client) : nullptr, "RtApiJack");
    return real(client);
}

extern "C" jack_client_t* jack_client_open(const char* name, jack_options_t options, jack_status_t* status, ...) {
    using Open = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "jack_client_open"));
    waitForTheLock();
    stickWhenArmed("LOOKUP_HANG_MIDI_OPEN_FILE", name, "RtMidi");
    if ((options & JackServerName) == 0) return real(name, options, status);
    va_list rest;
    va_start(rest, status);
    const char* server = va_arg(rest, const char*);
    va_end(rest);
    return real(name, options, status, server);
}
