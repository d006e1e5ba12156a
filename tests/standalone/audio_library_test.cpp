// The audio adapter over a positional, throwing backend: device ids, device
// records, defaults, looks that fail or never answer, and open errors that arrive
// as typed reports instead of throws.
#include <gtest/gtest.h>

#include "fake_audio.h"
#include "standalone/audio_library.h"

namespace {

using namespace satest;

// Takes a fresh device snapshot through the library and returns its error type. The message text
// is dropped, so tests that care about reports read the fixture's errors list instead.
AudioErrorType look(AudioLibrary& lib) {
    std::string message;
    return lib.devices.refreshDevices(false, message);
}
// True only when the look ends in kAudioNoError.
bool refresh(AudioLibrary& lib) { return look(lib) == kAudioNoError; }

// Each test gets one fake system whose device list and fault switches it edits between looks.
// Every error the library reports lands in errors as a type and message pair, in the order
// reported.
struct AudioLibraryTest : ::testing::Test {
    FakeAudioSystem system;
    AudioSystemCalls leftBehind;
    std::vector<std::pair<AudioErrorType, std::string>> errors;

    // With the first snapshot taken, as the host's first query takes it.
    std::unique_ptr<AudioLibrary> make() {
        // The refresh result is ignored, so a library comes back even when its first look fails,
        // which the test of a backend that cannot be made relies on.
        auto lib = std::make_unique<AudioLibrary>(
            AudioApi::Dummy, [this](AudioErrorType t, const std::string& m) { errors.push_back({t, m}); },
            system.factory(), std::chrono::milliseconds(5000), leftBehind);
        refresh(*lib);
        return lib;
    }
};



// Trace: Mic and Speakers take ids 1 and 2. After Interface is put first and a second Mic last,
// the known devices keep 1 and 2 at their new positions, Interface gets 3 and the new Mic 4, named
// "Mic (2)" to tell it from the first. Removing Interface then leaves 1, 2, 4, so the others' ids
// do not close the gap.
TEST_F(AudioLibraryTest, DevicesAreNumberedFromOneAndKeepTheirIdsWhenOthersAppear) {
    system.devices = {{"Mic", 1, 0, {44100, 48000}, 48000}, {"Speakers", 0, 2, {48000}, 48000}};
    auto lib = make();
    EXPECT_EQ(lib->devices.getDeviceIds(), (std::vector<unsigned int>{1, 2}));
    system.devices.insert(system.devices.begin(), {"Interface", 2, 2, {96000}, 96000});
    system.devices.push_back({"Mic", 1, 0, {48000}, 48000});  // a second device of the same name
    EXPECT_EQ(lib->devices.getDeviceIds(), (std::vector<unsigned int>{1, 2})) << "the snapshot stays until refreshed";
    refresh(*lib);
    EXPECT_EQ(lib->devices.getDeviceIds(), (std::vector<unsigned int>{3, 1, 2, 4}));
    EXPECT_EQ(lib->devices.getDeviceNames(), (std::vector<std::string>{"Interface", "Mic", "Speakers", "Mic (2)"}));
    system.devices.erase(system.devices.begin());
    refresh(*lib);
    EXPECT_EQ(lib->devices.getDeviceIds(), (std::vector<unsigned int>{1, 2, 4}));
    EXPECT_TRUE(errors.empty());
}

// Both devices share a name, so a name alone cannot place them. When the first goes, the second
// keeps id 2 instead of moving to 1, and id 1 then answers with a record whose ID is 0. Neither an
// unprobed look nor a changed channel count moves it, and the first device, put back in front,
// gets id 1 again.
TEST_F(AudioLibraryTest, ADeviceKeepsItsIdWhenAnotherOfItsNameGoesOrItIsBusy) {
    system.devices = {{"USB Audio", 2, 2, {48000}, 48000}, {"USB Audio", 8, 8, {48000}, 48000}};
    auto lib = make();
    EXPECT_EQ(lib->devices.getDeviceIds(), (std::vector<unsigned int>{1, 2}));
    // Kept by value so the same device can be put back later.
    const FakeDevice first = system.devices[0];
    system.devices.erase(system.devices.begin());
    refresh(*lib);
    EXPECT_EQ(lib->devices.getDeviceIds(), (std::vector<unsigned int>{2}));
    EXPECT_EQ(lib->devices.getDeviceInfo(1).ID, 0u) << "the id of the device that went names no other";
    system.devices[0].probed = false;  // busy in another program: no layout to see
    refresh(*lib);
    EXPECT_EQ(lib->devices.getDeviceIds(), (std::vector<unsigned int>{2}));
    system.devices[0].probed = true;
    system.devices[0].inputs = 6;  // reconfigured
    refresh(*lib);
    EXPECT_EQ(lib->devices.getDeviceIds(), (std::vector<unsigned int>{2}));
    system.devices.insert(system.devices.begin(), first);
    refresh(*lib);
    EXPECT_EQ(lib->devices.getDeviceIds(), (std::vector<unsigned int>{1, 2}));
}

// The device lists 44100 and 48000 but prefers 44100, and the record's current rate is that
// preferred one.
TEST_F(AudioLibraryTest, RecordsCarryTheirIdAndTheirPreferredRateAsCurrent) {
    system.devices = {{"Mic", 1, 0, {44100, 48000}, 44100}};
    auto lib = make();
    const AudioDeviceInfo info = lib->devices.getDeviceInfo(1);
    EXPECT_EQ(info.ID, 1u);
    EXPECT_EQ(info.name, "Mic");
    EXPECT_EQ(info.inputChannels, 1u);
    EXPECT_EQ(info.currentSampleRate, 44100u);
    EXPECT_EQ(info.sampleRates, (std::vector<unsigned int>{44100, 48000}));
}

// The fake marks a default only on a device with channels that way, so index 0 as default input
// names nothing on the output-only speakers. The library still answers Mic (id 2) for input and
// Speakers (id 1) for output, and once no device has inputs the default input is 0.
TEST_F(AudioLibraryTest, DefaultsAreDevicesWithChannelsInThatDirectionOrNone) {
    auto lib = make();
    EXPECT_EQ(lib->devices.getDefaultInputDevice(), 0u) << "no devices";
    system.devices = {{"Speakers", 0, 2, {48000}, 48000}, {"Mic", 1, 0, {48000}, 48000}};
    system.defaultInput = 0;  // what a library says when it knows no default
    system.defaultOutput = 0;
    refresh(*lib);
    EXPECT_EQ(lib->devices.getDefaultOutputDevice(), 1u);
    EXPECT_EQ(lib->devices.getDefaultInputDevice(), 2u);
    system.devices = {{"Speakers", 0, 2, {48000}, 48000}};
    refresh(*lib);
    EXPECT_EQ(lib->devices.getDefaultInputDevice(), 0u);
}

// Device ids become backend positions: the speakers, id 2, open at position 1 and the mic, id 1,
// at position 0. A second open while one is open, a driver refusal and an unknown id 9 each come
// back as a typed code and one report, three reports in all. The second report carries the
// backend's own message.
TEST_F(AudioLibraryTest, OpenStreamNamesDevicesByPositionAndFailuresComeBackTyped) {
    system.devices = {{"Mic", 1, 0, {48000}, 48000}, {"Speakers", 0, 2, {48000}, 48000}};
    auto lib = make();
    lib->devices.getDeviceIds();
    AudioStreamParameters out{2, 2, 0}, in{1, 1, 0};
    unsigned int frames = 256;
    auto callback = [](void*, void*, unsigned int, double, AudioStreamStatus, void*) { return 0; };
    EXPECT_EQ(lib->openStream(&out, &in, kAudioFloat32, 48000, &frames, callback), kAudioNoError);
    ASSERT_EQ(system.opens.size(), 1u);
    EXPECT_EQ(system.opens[0].output.deviceId, 1u);
    EXPECT_EQ(system.opens[0].input.deviceId, 0u);
    // The first stream is still open, so the backend's refusal surfaces as kAudioInvalidUse.
    EXPECT_EQ(lib->openStream(&out, nullptr, kAudioFloat32, 48000, &frames, callback), kAudioInvalidUse);
    // Closed so the later opens meet the driver fault rather than the open stream.
    lib->stream.close();

    system.openFailure = kAudioSystemError;
    EXPECT_EQ(lib->openStream(&out, nullptr, kAudioFloat32, 48000, &frames, callback), kAudioSystemError);
    EXPECT_FALSE(lib->stream.isOpen());
    out.deviceId = 9;
    EXPECT_EQ(lib->openStream(&out, nullptr, kAudioFloat32, 48000, &frames, callback), kAudioInvalidParameter);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[1], std::make_pair(kAudioSystemError, std::string("the driver refuses")));
}

// With the factory throwing, a look returns kAudioDriverError without a report and leaves no ids,
// while an open that cannot reach a backend is reported once and starts nothing. Clearing the flag
// lets the next look build a backend, so the earlier failure is not held against it.
TEST_F(AudioLibraryTest, ABackendThatCannotBeMadeFailsTheLookQuietlyAndTheOpenIsReported) {
    system.failConstruction = true;
    system.devices = {{"Mic", 1, 0, {48000}, 48000}};
    auto lib = make();
    EXPECT_EQ(look(*lib), kAudioDriverError);
    EXPECT_TRUE(errors.empty()) << "a look reports nothing";
    EXPECT_TRUE(lib->devices.getDeviceIds().empty());
    AudioStreamParameters in{1, 1, 0};
    unsigned int frames = 256;
    EXPECT_NE(lib->openStream(nullptr, &in, kAudioFloat32, 48000, &frames, nullptr), kAudioNoError);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(lib->stream.isRunning());
    system.failConstruction = false;
    EXPECT_TRUE(refresh(*lib)) << "an audio system that can be set up now is looked at afresh";
}

// Each case starts from a snapshot of the mic (id 1) and the speakers (id 2), then
// takes one more with the fault in it.
TEST_F(AudioLibraryTest, AFailedProbeNeitherShufflesIdsNorListsAPhantom) {
    // failedProbes and emptyCounts seed the fake's empty-record and zero-count faults. probes is
    // how many counts and device looks the faulted refresh takes: one count plus one look per
    // device, per try.
    const struct {
        const char* fault;
        int failedProbes, emptyCounts;
        bool newDevice;  // first in the list
        int dropAt;  // the probe before which the last device goes
        bool failsAtEveryTry;  // the first device probed fails at every enumeration
        std::vector<unsigned int> ids;
        int probes;
    } cases[] = {
        {"one probe fails: taken again", 1, 0, false, 0, false, {1, 2}, 6},
        {"it fails at every try: the record before", 0, 0, false, 0, true, {1, 2}, 9},
        {"the count fails: taken again", 0, 1, false, 0, false, {1, 2}, 4},
        {"a device goes between count and probe", 0, 0, false, 2, false, {1}, 5},
        {"a new device cannot be probed at any try: no id", 0, 0, true, 0, true, {1, 2}, 12},
    };
    // Traces: one failed look costs a full retake, 3 + 3 = 6. A fault at every try stops after
    // three tries, 3 × 3 = 9. A zero count costs one probe before the retake, 1 + 3 = 4. A device
    // dropped before probe 2 makes probe 3 out of range, and the retake sees one device, 3 + 2 =
    // 5. With a third device each try takes 4, 3 × 4 = 12.
    for (const auto& c : cases) {
        // A fresh system per case so counters and faults do not carry over. errors is the
        // fixture's, so a report from any earlier case also fails the later empty checks.
        FakeAudioSystem s;
        s.devices = {{"Mic", 1, 0, {48000}, 48000}, {"Speakers", 0, 2, {48000}, 48000}};
        AudioLibrary lib(AudioApi::Dummy, [&](AudioErrorType t, const std::string& m) { errors.push_back({t, m}); },
                         s.factory(), std::chrono::milliseconds(5000), leftBehind);
        // This first snapshot, taken before any fault is set, is the one the faulted look must
        // keep or extend.
        ASSERT_TRUE(refresh(lib));
        s.failedProbes = c.failedProbes;
        s.emptyCounts = c.emptyCounts;
        if (c.newDevice) s.devices.insert(s.devices.begin(), {"Interface", 2, 2, {48000}, 48000});
        // The probe number starts at 1, so a dropAt of 0 never removes a device.
        s.beforeProbe = [&](int probe) {
            if (probe == c.dropAt) s.devices.pop_back();
            // size() + 1 is the number of probes one try takes, so a remainder of 1 falls on each
            // count and arms one failed look for the device probed right after it.
            if (c.failsAtEveryTry && probe % (s.devices.size() + 1) == 1) s.failedProbes = 1;  // at each count
        };
        // Zeroed after the first snapshot so the count covers only the faulted refresh.
        s.probes = 0;
        EXPECT_TRUE(refresh(lib)) << c.fault;
        EXPECT_EQ(lib.devices.getDeviceIds(), c.ids) << c.fault;
        // Mic's input count of 1 shows its record was not replaced by the empty one a failed look
        // returns.
        EXPECT_EQ(lib.devices.getDeviceInfo(1).inputChannels, 1u) << c.fault;
        EXPECT_EQ(s.probes, c.probes) << c.fault;
        EXPECT_TRUE(errors.empty()) << c.fault;
    }
}

// The refresh comes before the mic is removed, so the snapshot still puts the speakers at position
// 1. The backend rejects a position past its one device, and the open succeeds only after the
// library looks again and opens at position 0.
TEST_F(AudioLibraryTest, AnOpenTheBackendRefusesIsLookedUpAndTriedOnceMore) {
    system.devices = {{"Mic", 1, 0, {48000}, 48000}, {"Speakers", 0, 2, {48000}, 48000}};
    auto lib = make();
    refresh(*lib);
    system.devices.erase(system.devices.begin());  // the speakers move up
    AudioStreamParameters out{2, 2, 0};
    unsigned int frames = 256;
    EXPECT_EQ(lib->openStream(&out, nullptr, kAudioFloat32, 48000, &frames, nullptr), kAudioNoError);
    EXPECT_EQ(system.opens.back().output.deviceId, 0u) << "at its new position";
    lib->stream.close();

    system.refusedOpens = 2;  // refused again after the second look
    // With two refusals queued, the open and its single retry both fail, and the refusal's
    // kAudioInvalidUse is returned.
    EXPECT_EQ(lib->openStream(&out, nullptr, kAudioFloat32, 48000, &frames, nullptr), kAudioInvalidUse);
    EXPECT_EQ(errors.size(), 1u) << "reported once";
}

}  // namespace
