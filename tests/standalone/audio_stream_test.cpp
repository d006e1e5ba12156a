// Opening, restarting and stopping the host's stream on a fake audio library:
// rates, channel counts, defaults, activation, the stop protocol and audio errors.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "standalone/audio_error_text.h"

namespace {

using namespace satest;

struct AudioStream : HostFixture {
    AudioStream() {
        // Positions 0, 1, 2 are device ids 1, 2, 3.
        audio.devices = {{"Interface", 2, 2, {44100, 48000, 96000}, 48000},
                         {"Mic", 1, 0, {44100}, 44100},
                         {"Quad", 4, 4, {48000}, 48000}};
        // Defaults are given as positions: Mic is the default input and Interface the default
        // output.
        audio.defaultInput = 1;
        audio.defaultOutput = 0;
    }
    // Reads the fake's latest open record, so it is only meaningful after at least one open
    // reached the backend.
    const FakeAudioSystem::Open& lastOpen() { return audio.opens.back(); }
    // Also false when the host has no audio library object yet.
    bool streamRuns() { return host->rtaDac != nullptr && host->rtaDac->stream.isRunning(); }
};

// Cases by device id: 1 is Interface (44100, 48000, 96000, preferring 48000) and 2 is Mic (44100
// only). An asked -1, or an asked rate the output does not list such as 22050, gets the output's
// preferred 48000. Without an output, Mic's 44100 is used, and with neither direction 48000.
TEST_F(AudioStream, RateIsTheOneAskedWhenTheOutputListsItElseAPreferredOne) {
    attach();
    const struct {
        uint32_t input;
        bool useInput;
        uint32_t output;
        bool useOutput;
        int32_t asked;
        int32_t expected;
    } cases[] = {
        {2, true, 1, true, -1, 48000},     // the output's preferred rate
        {2, true, 1, true, 96000, 96000},  // listed by the output, not by the input
        {2, true, 1, true, 22050, 48000},  // not listed by the output
        {2, true, 0, false, -1, 44100},    // no output: the input's preferred rate
        {0, false, 0, false, -1, 48000},   // neither
    };
    for (const auto& c : cases) {
        host->startAudioThreadOn(c.input, 2, c.useInput, c.output, 2, c.useOutput, c.asked);
        EXPECT_EQ(host->streamSampleRate, c.expected) << c.asked;
        // With neither direction on, no open is expected and lastOpen would still show the
        // previous case's stream, so only the host's rate is checked.
        if (c.useInput || c.useOutput) {
            EXPECT_EQ(lastOpen().rate, static_cast<unsigned int>(c.expected));
        }
        // Stopped each round so the next case starts from a closed stream.
        host->stopAudioThread();
    }
}

// The fake hands back 300 frames instead of the 256 asked. The host keeps 300 as its block size
// and activates the plug-in with a range from 1 to 600, twice 300. It asks for the realtime
// schedule flag and 0 buffers, and a second open asks for the 300 it got.
TEST_F(AudioStream, FirstOpenAsksFor256FramesAndActivatesWithTwiceWhatTheLibraryChose) {
    FakePlugin& p = attach();
    audio.chosenFrames = 300;
    host->startAudioThreadOn(1, 2, true, 1, 2, true, 48000);
    EXPECT_EQ(lastOpen().framesAsked, 256u);
    EXPECT_EQ(lastOpen().options.flags, kAudioScheduleRealtime);
    EXPECT_EQ(lastOpen().options.numberOfBuffers, 0u);
    EXPECT_EQ(host->bufferFrames, 300u);
    EXPECT_EQ(p.activatedRate, 48000);
    EXPECT_EQ(p.activatedMin, 1u);
    EXPECT_EQ(p.activatedMax, 600u);
    EXPECT_TRUE(streamRuns());
    host->startAudioThreadOn(1, 2, true, 1, 2, true, 48000);
    EXPECT_EQ(lastOpen().framesAsked, 300u) << "later opens ask for the size chosen before";
}

// Device 2 (Mic) has one input, so the two asked become 1, while Quad's four outputs give the two
// asked. Leaving input off opens no input and reports 0 input channels, yet the host still
// remembers device 2 as its input with inputEnabled false.
TEST_F(AudioStream, ChannelsAreCappedByTheDeviceAndDirectionsLeftOutHaveNone) {
    attach();
    host->startAudioThreadOn(2, 2, true, 3, 2, true, 48000);
    EXPECT_EQ(lastOpen().input.nChannels, 1u);
    EXPECT_EQ(host->streamInputChannels, 1u);
    EXPECT_EQ(host->streamOutputChannels, 2u) << "two of the four";
    host->startAudioThreadOn(2, 2, false, 3, 2, true, 48000);
    EXPECT_FALSE(lastOpen().hasInput);
    EXPECT_EQ(host->streamInputChannels, 0u);
    EXPECT_EQ(host->currentInputDevice, 2u);
    EXPECT_FALSE(host->inputEnabled);
}

// Waits for a block on the first stream so the restart meets a running stream. The old stream is
// aborted once, never stopped, and closed once, while running stays set and no stop
// acknowledgement is left over.
TEST_F(AudioStream, RestartSilencesStopsAndReactivatesBeforeTheNewStreamStarts) {
    FakePlugin& p = attach();
    host->startAudioThreadOn(1, 2, true, 1, 2, true, 48000);
    ASSERT_TRUE(eventually([&] { return audio.streamThreadBlocks.load() > 0; }));
    host->startAudioThreadOn(2, 2, true, 3, 2, true, 48000);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"init", "activate", "start_processing", "stop_processing",
                                                 "deactivate", "activate", "start_processing"}));
    EXPECT_EQ(audio.aborts, 1) << "silenced first, so nothing waits for a drain";
    EXPECT_EQ(audio.stops, 0);
    EXPECT_EQ(audio.closes, 1);
    EXPECT_EQ(audio.opens.size(), 2u);
    EXPECT_TRUE(host->running.load());
    EXPECT_FALSE(host->stopAcknowledged.load());
    EXPECT_TRUE(streamRuns());
    const int before = audio.streamThreadBlocks.load();
    // Both the plug-in and the new stream's thread must move past their earlier counts, showing
    // that audio flows again.
    EXPECT_TRUE(eventually([&] { return p.blocks.load() > 1 && audio.streamThreadBlocks.load() > before; }));
}

// A stop with no stream leaves running set. After a real stop the host clears running, sees the
// stop acknowledged and closes the stream, and the fake's final output buffer is all zeros. A
// second stop aborts nothing more.
TEST_F(AudioStream, StopSilencesAndClosesAndProcessingStaysOff) {
    FakePlugin& p = attach();
    host->stopAudioThread();  // nothing running: nothing changes
    EXPECT_TRUE(host->running.load());
    host->startAudioThreadOn(1, 2, true, 1, 2, true, 48000);
    ASSERT_TRUE(eventually([&] { return p.blocks.load() > 0; }));
    host->stopAudioThread();
    EXPECT_FALSE(host->running.load());
    EXPECT_TRUE(host->stopAcknowledged.load());
    EXPECT_FALSE(host->rtaDac->stream.isOpen());
    EXPECT_EQ(audio.lastOutput, std::vector<float>(audio.lastOutput.size(), 0.0f)) << "the last blocks are silent";
    host->stopAudioThread();
    EXPECT_EQ(audio.aborts, 1);
    EXPECT_EQ(audio.stops, 0) << "a stop would wait for a drain that may never be signalled";
}

// RtAudio 5's ALSA and PulseAudio threads meet a lost device with a warning per
// failed read and write, and go on calling back as fast as those fail.
TEST_F(AudioStream, ADeviceLostUnderALibraryThatGoesOnCallingBackIsToldOnceAndTheStreamStops) {
    // For each api the host shows the matching plain text exactly once: the ALSA case gets the
    // disconnected text and the PulseAudio case the server-stopped one. The fake, once deviceGoes
    // is set, warns after every block and skips its sleep, so the host has to end the stream
    // itself.
    for (const auto& [api, told] : {std::pair{AudioApi::LinuxAlsa, kDeviceDisconnectedText},
                                    std::pair{AudioApi::LinuxPulse, kAudioServerStoppedText}}) {
        SCOPED_TRACE(static_cast<int>(api));
        audio.api = api;
        // The fake and the host are switched to the same api so the host picks the text for it.
        host->setAudioApi(api);
        // Attached again each round, so the later checks read this round's plug-in.
        FakePlugin& p = attach();
        std::vector<std::string> shown;
        host->displayError = [&](const std::string& m) { shown.push_back(m); };
        host->startAudioThreadOn(1, 2, true, 1, 2, true, 48000);
        ASSERT_TRUE(eventually([&] { return p.blocks.load() > 0; }));
        audio.deviceGoes = true;
        ASSERT_TRUE(eventually([&] { return !streamRuns(); })) << "a core spins";
        const uint64_t processed = p.blocks.load();
        EXPECT_LT(processed, 200u) << "the plug-in runs far faster than real time";
        host->noticeStreamEnd();
        host->deliverQueuedAudioErrors();
        EXPECT_EQ(shown, (std::vector<std::string>{told}));

        audio.deviceGoes = false;  // the device is back
        host->startAudioThreadOn(1, 2, true, 1, 2, true, 48000);
        host->deliverQueuedAudioErrors();
        EXPECT_EQ(shown.size(), 1u) << "no \"already open\" error";
        EXPECT_TRUE(eventually([&] { return p.blocks.load() > processed; })) << "OK plays again";
        host->stopAudioThread();
    }
}

// RtAudio 5 aborts a running stream on any error of the object that holds it, a
// failed probe included.
TEST_F(AudioStream, ALookAtTheDevicesWhoseProbesFailLeavesTheStreamRunningAndShowsNothing) {
    // In the fake, a failed look on the backend holding a running stream aborts that stream,
    // counts an abort and calls its error sink. Zero aborts with the stream still playing
    // therefore shows the host looks through another backend object. One failing look is retaken
    // and refreshAudioDevices returns true; a thousand outlast every try, so it returns false.
    FakePlugin& p = attach();
    std::vector<std::string> shown;
    host->displayError = [&](const std::string& m) { shown.push_back(m); };
    host->startAudioThreadOn(1, 2, true, 1, 2, true, 48000);
    for (const int failing : {1, 1000}) {  // once: looked at again; at every try: the snapshot before stands
        audio.invalidProbes = failing;
        EXPECT_EQ(host->refreshAudioDevices(), failing == 1);
        EXPECT_EQ(host->getOutputAudioDevices().size(), 2u);
    }
    host->deliverQueuedAudioErrors();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(audio.aborts, 0);
    const uint64_t before = p.blocks.load();
    EXPECT_TRUE(eventually([&] { return p.blocks.load() > before; }));
}

// Deactivating a plug-in that was never activated, or deactivating it twice, adds no calls.
// stop_processing follows only a start_processing that succeeded: after a failed start, the next
// activation deactivates first but calls no stop_processing.
TEST_F(AudioStream, DeactivationUndoesOnlyWhatThePluginStarted) {
    FakePlugin& p = attach();
    host->deactivatePlugin();  // never activated: nothing to undo
    host->activatePlugin(48000, 1, 512);
    host->deactivatePlugin();
    EXPECT_TRUE(p.audioDuringStop) << "stop_processing counts as the audio thread";
    host->deactivatePlugin();  // a second time: nothing
    p.config.startProcessingResult = false;
    host->activatePlugin(48000, 1, 512);
    host->activatePlugin(48000, 1, 512);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"init", "activate", "start_processing", "stop_processing",
                                                 "deactivate", "activate", "start_processing", "deactivate",
                                                 "activate", "start_processing"}));
}

// With runBlocks off the fake's thread never calls back, so nothing can acknowledge the stop.
// stopPollLimit of 3 bounds the waiting, after which the stream is still closed once and no longer
// runs.
TEST_F(AudioStream, StopGivesUpOnAStreamThatNeverAcknowledgesAndClosesItAnyway) {
    attach();
    audio.runBlocks = false;
    host->stopPollLimit = 3;
    host->startAudioThreadOn(1, 2, true, 1, 2, true, 48000);
    host->stopAudioThread();
    EXPECT_FALSE(host->stopAcknowledged.load());
    EXPECT_EQ(audio.closes, 1);
    EXPECT_FALSE(streamRuns());
}

// A 0 in a device slot of the startup selection leaves that direction out. Input 0 with output 1
// opens output only, at 44100, and input 2 with output 0 opens input only.
TEST_F(AudioStream, StartupSelectionLeavesOutDirectionsWithoutDeviceOrPort) {
    attach();
    host->startupSelection = {true, 0, 1, 44100};
    host->startAudioThread();
    EXPECT_FALSE(lastOpen().hasInput);
    EXPECT_TRUE(lastOpen().hasOutput);
    EXPECT_EQ(lastOpen().rate, 44100u);
    host->startupSelection = {true, 2, 0, 44100};
    host->startAudioThread();
    EXPECT_TRUE(lastOpen().hasInput);
    EXPECT_FALSE(lastOpen().hasOutput);
}

// Defaults come out as ids: input 2 is Mic at position 1 and output 1 is Interface at position 0,
// at Interface's preferred 48000. Without input ports no input is opened even though a default
// input exists.
TEST_F(AudioStream, DefaultStartUsesTheDefaultDevicesAtTheOutputsCurrentRate) {
    world.config.audioInputs = 0;  // a plug-in without input ports asks for no input
    attach();
    EXPECT_EQ(host->getDefaultAudioInOutSampleRate(), std::make_tuple(2u, 1u, 48000));
    host->startAudioThread();
    EXPECT_FALSE(lastOpen().hasInput);
    EXPECT_EQ(lastOpen().output.deviceId, 0u);
    EXPECT_EQ(lastOpen().rate, 48000u);
}

// No plug-in is attached here. The input list holds every device with input channels and the
// output list leaves out Mic. The rates follow the chosen input, so device 2 gives Mic's one rate.
TEST_F(AudioStream, DeviceListsHoldTheDevicesWithChannelsThatWay) {
    auto names = [](const std::vector<AudioDeviceInfo>& list) {
        std::vector<std::string> n;
        for (const auto& d : list) n.push_back(d.name);
        return n;
    };
    EXPECT_EQ(names(host->getInputAudioDevices()), (std::vector<std::string>{"Interface", "Mic", "Quad"}));
    EXPECT_EQ(names(host->getOutputAudioDevices()), (std::vector<std::string>{"Interface", "Quad"}));
    host->currentInputDevice = 2;
    EXPECT_EQ(host->getSampleRates(), (std::vector<int32_t>{44100}));
}

// A refused open shows kNoAudioDeviceText once and never activates the plug-in. The asked rate and
// output device stay recorded on the host.
TEST_F(AudioStream, FailedOpenLeavesAudioOffAndThePluginAsItWas) {
    FakePlugin& p = attach();
    std::vector<std::string> shown;
    host->displayError = [&](const std::string& m) { shown.push_back(m); };
    audio.openFailure = kAudioSystemError;
    host->startAudioThreadOn(1, 2, true, 1, 2, true, 96000);
    EXPECT_EQ(shown, (std::vector<std::string>{kNoAudioDeviceText}));
    EXPECT_EQ(p.calls, (std::vector<std::string>{"init"}));
    EXPECT_EQ(host->streamSampleRate, 96000);
    EXPECT_EQ(host->currentOutputDevice, 1u);
    EXPECT_FALSE(host->rtaDac->stream.isOpen());
}

// On this thread kAudioInvalidUse is shown as kNoAudioDeviceText and kAudioInvalidParameter as
// kDeviceGoneText, while the warning and the unknown error show nothing and reach standard error
// neither. From another thread the disconnect is queued and the warning dropped, and one
// deliverQueuedAudioErrors shows the disconnect.
TEST_F(AudioStream, ErrorsAreShownInPlainWordsOnTheMainThreadAndQueuedFromOtherThreads) {
    std::vector<std::string> shown;
    host->displayError = [&](const std::string& m) { shown.push_back(m); };
    testing::internal::CaptureStderr();
    rtaErrorCallback(*host, kAudioWarning, "a warning");
    rtaErrorCallback(*host, kAudioUnknownError, "unknown");
    rtaErrorCallback(*host, kAudioInvalidUse, "AudioLibrary::openStream: input and output parameters are both missing");
    rtaErrorCallback(*host, kAudioInvalidParameter, "AudioLibrary::getDeviceInfo: device id 5 not found");
    EXPECT_EQ(shown, (std::vector<std::string>{kNoAudioDeviceText, kDeviceGoneText}));
    std::thread([&] {
        rtaErrorCallback(*host, kAudioDeviceDisconnect, "from the stream");
        rtaErrorCallback(*host, kAudioWarning, "dropped");
    }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Audio: AudioLibrary::openStream: input and output parameters are both missing\n"
              "Audio: AudioLibrary::getDeviceInfo: device id 5 not found\nAudio: from the stream\n")
        << "the library's words go to standard error";
    EXPECT_EQ(shown.size(), 2u) << "not shown from the other thread";
    EXPECT_EQ(host->deliverQueuedAudioErrors(), 1u);
    EXPECT_EQ(shown.back(), kDeviceDisconnectedText);
    std::thread([&] {
        // Twenty 600-character messages from another thread, more than the queue keeps and longer
        // than an entry holds.
        for (int i = 0; i < 20; ++i) host->reportAudioError(std::string(600, 'x'));
    }).join();
    EXPECT_EQ(host->deliverQueuedAudioErrors(), StandaloneHost::kAudioErrorQueueSize - 1) << "the rest dropped";
    EXPECT_EQ(shown.back().size(), sizeof(StandaloneHost::QueuedAudioError::text)) << "cut to the entry";
}

}  // namespace
