// The PulseAudio backend on a real, private PulseAudio server that each test
// starts (its own socket under /tmp, never the user's server), with null sinks.
// Skipped when pulseaudio is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "pulse_rig.h"
#include "standalone/pulse_backend.h"
#include "wait.h"


namespace {

using namespace brevlin::clap_host::standalone;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned int kRate = 48000;

bool installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

// pactl's answer on the test's server, trimmed.
std::string pactl(const std::string& args) {
    std::string answer;
    if (FILE* p = ::popen(("pactl " + args + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) answer += buffer;
        ::pclose(p);
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' ')) answer.pop_back();
    return answer;
}

// What the stream thread saw, read by the test.
struct Seen {
    std::atomic<long> blocks{0};
    std::atomic<bool> buffersGiven{true};
    std::mutex mutex;
    std::vector<AudioErrorType> errors;

    AudioErrorSink sink() {
        return [this](AudioErrorType type, const std::string&) {
            std::lock_guard lock(mutex);
            errors.push_back(type);
        };
    }
    size_t errorCount() {
        std::lock_guard lock(mutex);
        return errors.size();
    }
};

int copyThrough(void* output, void* input, unsigned int frames, double, AudioStreamStatus, void* userData) {
    auto* seen = static_cast<Seen*>(userData);
    if (output == nullptr || input == nullptr || frames != 256) seen->buffersGiven = false;
    else std::copy_n(static_cast<const float*>(input), 2 * frames, static_cast<float*>(output));
    seen->blocks.fetch_add(1);
    return 0;
}

unsigned int indexNamed(AudioBackend& backend, const std::string& name) {
    const unsigned int count = backend.deviceCount();
    for (unsigned int i = 0; i < count; ++i)
        if (backend.deviceInfo(i).name == name) return i;
    ADD_FAILURE() << "no device " << name;
    return count;
}

class PulseBackendTest : public ::testing::Test {
protected:
    // A server of the test's own: two null sinks of one description ("Twin"), the
    // later one the default sink, the earlier one's monitor the default source.
    void SetUp() override {
        if (!installed("pulseaudio") || !installed("pactl")) GTEST_SKIP() << "pulseaudio is not installed";
        char pattern[] = "/tmp/pulse-backend-test-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        std::ofstream(folder_ / "server.pa")
            << "load-module module-null-sink sink_name=twin_a rate=48000 sink_properties=device.description=Twin\n"
            << "load-module module-null-sink sink_name=twin_b rate=48000 sink_properties=device.description=Twin\n"
            << "set-default-sink twin_b\nset-default-source twin_a.monitor\n";
        std::ofstream(folder_ / "client.conf") << "autospawn = no\n";
        server_ = std::make_unique<testsupport::PulseServer>((folder_ / "server.pa").string(), folder_.string());
        ::setenv("PULSE_SERVER", server_->address().c_str(), 1);
        ::setenv("PULSE_CLIENTCONFIG", (folder_ / "client.conf").c_str(), 1);
        ASSERT_TRUE(server_->start()) << "no PulseAudio server of the test's own";
    }
    void TearDown() override {
        server_.reset();
        ::unsetenv("PULSE_SERVER");
        ::unsetenv("PULSE_CLIENTCONFIG");
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    // A duplex stream from the default source to `output`, running.
    std::unique_ptr<AudioBackend> running(const std::string& output) {
        auto backend = makePulseBackend();
        AudioStreamParameters out{indexNamed(*backend, output), 2, 0};
        AudioStreamParameters in{indexNamed(*backend, "Monitor of Twin"), 2, 0};
        AudioStreamOptions options;
        options.streamName = "pulse-test";
        unsigned int frames = 256;
        backend->openStream(&out, &in, kAudioFloat32, kRate, &frames, copyThrough, &seen_, &options, seen_.sink());
        EXPECT_EQ(frames, 256u);
        backend->startStream();
        EXPECT_TRUE(backend->isStreamRunning());
        EXPECT_TRUE(testsupport::waitFor([&] { return seen_.blocks.load() >= 20; }, std::chrono::seconds(10)));
        return backend;
    }

    fs::path folder_;
    std::unique_ptr<testsupport::PulseServer> server_;
    Seen seen_;
};

TEST_F(PulseBackendTest, DevicesOfOneDescriptionStayApartWithTheServersDefaults) {
    auto backend = makePulseBackend();
    EXPECT_EQ(backend->currentApi(), AudioApi::LinuxPulse);
    std::vector<BackendDeviceInfo> devices;
    for (unsigned int i = 0; i < backend->deviceCount(); ++i) devices.push_back(backend->deviceInfo(i));
    ASSERT_EQ(devices.size(), 4u);  // two sinks, two monitors

    EXPECT_EQ(devices[0].name, "Twin");
    EXPECT_EQ(devices[1].name, "Twin (twin_b)");
    EXPECT_EQ(devices[2].name, "Monitor of Twin");
    EXPECT_EQ(devices[3].name, "Monitor of Twin (twin_b.monitor)");
    const std::vector<bool> defaultOutput{false, true, false, false}, defaultInput{false, false, true, false};
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(devices[i].isDefaultOutput, defaultOutput[i]) << devices[i].name;
        EXPECT_EQ(devices[i].isDefaultInput, defaultInput[i]) << devices[i].name;
        EXPECT_TRUE(devices[i].probed);
        EXPECT_EQ(devices[i].preferredSampleRate, kRate);
        EXPECT_NE(std::find(devices[i].sampleRates.begin(), devices[i].sampleRates.end(), kRate),
                  devices[i].sampleRates.end());
        EXPECT_EQ(devices[i].outputChannels, i < 2 ? 2u : 0u);
        EXPECT_EQ(devices[i].inputChannels, i < 2 ? 0u : 2u);
    }
    // The same list at the next look, from a backend of its own.
    auto again = makePulseBackend();
    for (unsigned int i = 0; i < again->deviceCount(); ++i) EXPECT_EQ(again->deviceInfo(i).name, devices[i].name);
    // A source is no output.
    AudioStreamParameters wrong{2, 2, 0};
    unsigned int frames = 256;
    EXPECT_THROW(backend->openStream(&wrong, nullptr, kAudioFloat32, kRate, &frames, copyThrough, &seen_, nullptr, {}),
                 AudioBackendError);
    EXPECT_FALSE(backend->isStreamOpen());
}

TEST_F(PulseBackendTest, ADuplexStreamRunsItsBlocksInRealTime) {
    const auto began = Clock::now();
    auto backend = running("Twin (twin_b)");
    ASSERT_TRUE(testsupport::waitFor([&] { return seen_.blocks.load() >= 200; }, std::chrono::seconds(10)));
    // 200 blocks of 256 frames are a little over a second of audio: the server
    // paces them, nothing runs ahead.
    EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(900));
    EXPECT_TRUE(seen_.buffersGiven.load());
    backend->abortStream();
    EXPECT_FALSE(backend->isStreamRunning());
    EXPECT_TRUE(backend->isStreamOpen());
    const long stopped = seen_.blocks.load();
    backend->startStream();  // a stopped stream starts again
    EXPECT_TRUE(testsupport::waitFor([&] { return seen_.blocks.load() >= stopped + 20; }, std::chrono::seconds(10)));
    backend->closeStream();
    EXPECT_FALSE(backend->isStreamOpen());
    EXPECT_EQ(seen_.errorCount(), 0u);
}

// Killed or told to stop, the server goes the same way for the stream: closed,
// nothing told (a stopping server removes its sinks first, which is no device
// of the user's going away).
TEST_F(PulseBackendTest, AServerThatGoesClosesTheStreamSilentlyAndAFreshBackendWorksOnceItIsBack) {
    for (int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        seen_.blocks = 0;
        auto backend = running("Twin (twin_b)");
        server_->end(signal);
        EXPECT_TRUE(testsupport::waitFor([&] { return !backend->isStreamOpen() && !backend->isStreamRunning(); },
                                         std::chrono::seconds(2)));
        // No spin: with no server to pace it, the callback is not called at all.
        const long atLoss = seen_.blocks.load();
        EXPECT_FALSE(
            testsupport::waitFor([&] { return seen_.blocks.load() > atLoss + 2; }, std::chrono::milliseconds(300)));
        EXPECT_EQ(seen_.errorCount(), 0u);
        backend->abortStream();
        backend->closeStream();
        EXPECT_THROW(makePulseBackend(), AudioBackendError);

        ASSERT_TRUE(server_->start());
        seen_.blocks = 0;
        EXPECT_TRUE(running("Twin (twin_b)")->isStreamRunning());
    }
}

TEST_F(PulseBackendTest, ARemovedSinkStopsTheStreamAndIsToldOnce) {
    const std::string module =
        pactl("load-module module-null-sink sink_name=gone sink_properties=device.description=Gone");
    ASSERT_FALSE(module.empty());
    auto backend = running("Gone");
    pactl("unload-module " + module);
    ASSERT_TRUE(testsupport::waitFor([&] { return !backend->isStreamRunning(); }, std::chrono::seconds(2)));
    EXPECT_TRUE(backend->isStreamOpen());
    const long atLoss = seen_.blocks.load();
    EXPECT_FALSE(
        testsupport::waitFor([&] { return seen_.blocks.load() > atLoss + 2; }, std::chrono::milliseconds(300)));
    backend->abortStream();
    backend->closeStream();
    EXPECT_FALSE(backend->isStreamOpen());
    std::lock_guard lock(seen_.mutex);
    EXPECT_EQ(seen_.errors, std::vector<AudioErrorType>{kAudioDeviceDisconnect});
}

}  // namespace
