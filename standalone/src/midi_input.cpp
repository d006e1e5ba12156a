// MIDI input: every input port present at start, opened under one client name,
// hands its short messages to the audio thread through the host's MIDI ring.
#include <pthread.h>

#include <algorithm>
#include <cstdio>

#include "standalone/bounded_call.h"
#include "standalone/call_shield.h"
#include "standalone/standalone_host.h"

namespace brevlin::clap_host::standalone {

namespace {

constexpr char kClientName[] = "RtMidi Input Client";
constexpr char kPortName[] = "RtMidi Input";
constexpr unsigned int kQueueSizeLimit = 100;

void printMidiError(const std::string& message) { std::fprintf(stderr, "\n%s\n\n", message.c_str()); }

// Inputs whose JACK server went away. Deleting one makes the library unregister its
// port on the dead client, which crashes inside it; so they stay here, never
// called again, until the process ends. Reachable from a global, they are no leak.
std::vector<std::unique_ptr<MidiInput>>& setAsideInputs() {
    static auto* const inputs = new std::vector<std::unique_ptr<MidiInput>>();
    return *inputs;
}

}  // namespace

namespace {

// What one opening of the MIDI inputs found; made on the opening's own thread.
struct Opened {
    MidiApi api = MidiApi::Unspecified;
    bool found = false;  // an API could be used
    uint32_t ports = 0;
    std::vector<std::unique_ptr<MidiInput>> inputs;
};

// Which API the inputs use: the one asked for, or the library's own choice (the
// first API with ports, else the last one that opened). An API that cannot be
// opened on this machine (ALSA without a sequencer) is reported and passed over;
// with none left the program runs on without MIDI. So is JACK while a call into it
// is stuck: that call may hold the lock every JACK client's open and close takes.
void openInputs(MidiSystem& system, MidiApi asked, bool jackStuck, StandaloneHost* host, Opened& opened) {
    std::unique_ptr<MidiInput> probe;
    MidiApi api = asked;
    std::string error;
    if (api != MidiApi::Unspecified) {
        if (api != MidiApi::UnixJack || !jackStuck) probe = system.makeInput(api, kClientName, kQueueSizeLimit, error);
        if (probe == nullptr) printMidiError(error);
    } else {
        for (MidiApi candidate : system.compiledApis()) {
            if (candidate == MidiApi::UnixJack && jackStuck) continue;
            std::unique_ptr<MidiInput> input = system.makeInput(candidate, kClientName, kQueueSizeLimit, error);
            if (input == nullptr) {
                printMidiError(error);
                continue;
            }
            const bool hasPorts = input->getPortCount() > 0;
            probe = std::move(input);
            api = candidate;
            if (hasPorts) break;
        }
    }
    if (probe == nullptr) return;
    opened.found = true;
    opened.api = api;
    opened.ports = probe->getPortCount();
    probe.reset();

    for (uint32_t port = 0; port < opened.ports; ++port) {
        std::unique_ptr<MidiInput> input = system.makeInput(api, kClientName, kQueueSizeLimit, error);
        if (input == nullptr || !input->openPort(port, kPortName, error) ||
            !input->setCallback(&StandaloneHost::midiCallback, host, error)) {
            printMidiError(error);
            continue;
        }
        opened.inputs.push_back(std::move(input));
    }
}

}  // namespace

// RtMidi's JACK inputs open JACK clients, which libjack can hold for good: the
// inputs are opened on a thread of their own, waited for no longer than a call
// into the audio system. One that does not answer is told, and left behind with
// the inputs it made, which are never deleted.
void StandaloneHost::startMIDIThread() {
    auto opened = std::make_shared<Opened>();
    MidiSystem* system = midiSystem;
    const MidiApi asked = midiApi;
    const bool jackStuck = audioSystemCalls.mayHoldJack();
    const bool answered = answeredWithin(audioSystemCalls.boundFor(libraryAnswerBound), [=, host = this] {
        Clap::shielded("opening the MIDI inputs", [&] { openInputs(*system, asked, jackStuck, host, *opened); });
    });
    if (!answered) {
        audioSystemCalls.leftBehind(AudioApi::Unspecified);  // may well hold libjack's lock
        numMIDIPorts = 0;
        tellNotAnswering("the MIDI library did not answer within the bound");
        return;
    }
    if (!opened->found) {
        numMIDIPorts = 0;
        return;
    }
    midiApiInUse = opened->api;
    numMIDIPorts = opened->ports;
    for (std::unique_ptr<MidiInput>& input : opened->inputs) midiInputs.push_back(std::move(input));
}

void StandaloneHost::setAsideMidiInputs() {
    for (std::unique_ptr<MidiInput>& slot : midiInputs)
        if (slot != nullptr) setAsideInputs().push_back(std::move(slot));
    midiInputs.clear();
    midiInputsSetAside_ = true;
    midiInputsLeftOpen_ = true;
}

void StandaloneHost::reopenSetAsideMidiInputs() {
    if (!midiInputsSetAside_) return;
    midiInputsSetAside_ = false;
    startMIDIThread();
}

void StandaloneHost::stopMIDIThread() {
    // Inputs on JACK are never deleted at quit: the library would close their
    // client, which crashes inside libjack when its server went away unnoticed (the
    // stream on another audio system says nothing of it), and waits for good while
    // a JACK call is stuck. They stay open until the process ends, and so does the
    // host they call back into (mainFinish).
    if (midiApiInUse == MidiApi::UnixJack) setAsideMidiInputs();
    for (std::unique_ptr<MidiInput>& slot : midiInputs) {
        std::unique_ptr<MidiInput> input = std::move(slot);
        input.reset();
    }
}

namespace {

void deliver(StandaloneHost& host, double timeStamp, std::vector<unsigned char>* message) noexcept {
    Clap::shielded("MIDI input", [&] { host.processMIDIEvents(timeStamp, message); });
}

}  // namespace

// RtMidi's JACK input delivers on libjack's process thread, which libjack cancels,
// asynchronously, when its server dies. An unwind that started in the middle of a
// delivery would meet deliver's noexcept and catch (...), which end the program,
// or, where the compiler left neither, leave the MIDI ring with a slot taken and
// never published, which stalls every other input. So, as for the stream's
// blocks (rtaCallback), cancellation is off while a message is delivered; one that
// came meanwhile acts as it is switched back on, and its unwind leaves through
// this frame, neither noexcept nor inside a handler, into the library's frames.
void StandaloneHost::midiCallback(double timeStamp, std::vector<unsigned char>* message, void* userData) {
    int cancelState = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    deliver(*static_cast<StandaloneHost*>(userData), timeStamp, message);
    pthread_setcancelstate(cancelState, nullptr);
}

void StandaloneHost::processMIDIEvents(double, std::vector<unsigned char>* message) {
    if (message == nullptr || message->size() > 3) return;
    // A full ring drops this message and keeps the waiting ones.
    midiRing.tryPush([&](MidiEntry& entry) {
        entry = {0, 0, 0};
        std::copy(message->begin(), message->end(), entry.begin());
    });
}

}  // namespace brevlin::clap_host::standalone
