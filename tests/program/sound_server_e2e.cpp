// The real `lumivex` program where no JACK server runs, as on most desktops: it plays
// through PulseAudio, or through ALSA's "default" device, which the alsa-plugins
// `pulse` plug-in routes to the PulseAudio server. A test plays a click into the
// server's null sink "feed", whose monitor is the program's input, and records the
// monitor of "out", the program's output. The server is the one scripts/run-tests.sh
// starts (LUMIVEX_PULSE_SERVER), or, for a test that kills or freezes it, one of the
// test's own, so that nobody else's sound stops.
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <sstream>

#include "pulse_rig.h"
// Last: it brings Xlib's macros.
#include "program_fixture.h"

namespace {

using namespace programtest;
using Clock = std::chrono::steady_clock;

constexpr char kAlertTitle[] = "Unable to configure audio";
constexpr Point kSettingsOk{280, 345};  // the settings window's OK button: 80 x 30 at (240, 330)
// Where the dry click may lie in a take: what the rig's streams, the server and the
// program buffer between them (the program's own latency is not judged here).
constexpr size_t kDryWithin = 36000;  // 0.75 s

enum class Road { PulseAudio, AlsaDefault };

std::string nameOf(Road road) { return road == Road::PulseAudio ? "PulseAudio" : "AlsaDefault"; }

double secondsSince(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

// CPU time the process has used so far, user and system, in seconds.
double cpuSeconds(pid_t pid) {
    const std::string stat = contentOf("/proc/" + std::to_string(pid) + "/stat");
    // Fields after the command's name, which may hold spaces: the state is field 3,
    // utime and stime are fields 14 and 15.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One clean echo: no repeats after the first (POT1), no modulation (POT3), the tone
// wide open (POT4), as a pedal state record ("FXC1", version 2, {id, value} pairs,
// then no custom program or bank).
std::string oneCleanEcho() {
    std::string record = "FXC1";
    auto bytes = [&](const void* p, size_t n) { record.append(static_cast<const char*>(p), n); };
    for (uint32_t v : {2u, 3u}) bytes(&v, 4);
    for (const auto& [id, value] : {std::pair<uint32_t, double>{101, 0.0}, {103, 0.0}, {104, 1.0}}) {
        bytes(&id, 4);
        bytes(&value, 8);
    }
    for (uint32_t none : {0u, 0u, 0u}) bytes(&none, 4);
    return record;
}

class ProgramOnASoundServer : public LumivexProgram, public ::testing::WithParamInterface<Road> {
protected:
    void SetUp() override {
        withJack = false;
        LumivexProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A JACK server nobody runs: the audio library finds none and takes the next road.
        set("JACK_DEFAULT_SERVER", "lumivex-e2e-no-jack-here");
        // No client of the program's starts a sound server of its own when it finds none.
        std::ofstream(home / "client.conf") << "autospawn = no\n";
        set("PULSE_CLIENTCONFIG", (home / "client.conf").string());
        programErrors = home / "program.err";
        fs::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile(), std::ios::binary) << oneCleanEcho();
        const char* shared = std::getenv("LUMIVEX_PULSE_SERVER");
        if (!ownServer && shared != nullptr && *shared != '\0') {
            ASSERT_NO_FATAL_FAILURE(useServer(shared));
            return;
        }
        const fs::path folder = home / "server";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all);
        server = std::make_unique<testsupport::PulseServer>(PULSE_NULL_SINKS_SCRIPT, folder.string());
        if (!server->start())
            GTEST_SKIP() << "no PulseAudio server of the test's own: " << contentOf(folder / "server.log");
        ASSERT_NO_FATAL_FAILURE(useServer(server->address()));
    }
    void TearDown() override {
        sound.stopListening();
        server.reset();
        for (const auto& [name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        LumivexProgram::TearDown();
    }

    // For the program's run: `value`, or unset when none; as it was after the test.
    void set(const std::string& name, std::optional<std::string> value) {
        if (!saved.contains(name)) {
            const char* was = std::getenv(name.c_str());
            saved[name] = was != nullptr ? std::optional<std::string>(was) : std::nullopt;
        }
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

    // PulseAudio: the program is told where the server is. ALSA: only ALSA's
    // "default" device leads there; PulseAudio's library finds no server of its
    // own (no address, an empty runtime folder), so the audio library falls to ALSA.
    void useServer(const std::string& address) {
        sound.setAddress(address);
        ASSERT_TRUE(sound.listen()) << "the sound server does not answer";
        if (GetParam() == Road::PulseAudio) {
            set("PULSE_SERVER", address);
            return;
        }
        set("PULSE_SERVER", std::nullopt);
        fs::create_directory(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        set("XDG_RUNTIME_DIR", (home / "runtime").string());
        std::ofstream(home / ".asoundrc") << "pcm.!default { type pulse server \"" << address << "\" }\n"
                                          << "ctl.!default { type pulse server \"" << address << "\" }\n";
    }

    // Starts the program; the settings it started from are gone once it runs, so
    // that a settings file at the end is the quit's.
    void launchOnServer(Program& run) {
        ASSERT_NO_FATAL_FAILURE(launch(run));
        fs::remove(settingsFile());
    }

    // Plays a click through the server and the program and hears the dry click and
    // its echo come back. A stream just started may still be silent, and the knobs
    // of the settings just loaded still gliding: until both come back as they
    // should, the click is played again, for 15 s at most.
    void hearsClickAndEcho() {
        // A stream through ALSA's plug-in was seen to pause for seconds at its start.
        const Clock::time_point first = Clock::now();
        do {
            ASSERT_TRUE(sound.clickAndRecord()) << "the sound server does not answer";
        } while (!clickHeard(sound.recording(), true, kDryWithin) && secondsSince(first) < 15);
        expectClickIn(sound.recording(), true, kDryWithin);
        if (HasFailure())
            ADD_FAILURE() << "the program said:\n"
                          << contentOf(programErrors) << "the server's streams:\n"
                          << sound.streams();
    }

    // The program's stream reaches the server by the road under test: the ALSA
    // plug-in names its client after the program, a PulseAudio client of the
    // program's own is named otherwise.
    void expectRoad(const Program& run) const {
        std::string client;
        EXPECT_TRUE(within([&] {
            const auto players = sound.players();
            const auto found = players.find(std::to_string(run.pid));
            if (found != players.end()) client = found->second;
            return found != players.end();
        }, 10s)) << "no stream of the program plays into the server";
        if (GetParam() == Road::AlsaDefault)
            EXPECT_EQ(client, "ALSA plug-in [lumivex]") << "not through ALSA";
        else
            EXPECT_EQ(client.find("ALSA plug-in"), std::string::npos) << "through ALSA, not PulseAudio: " << client;
    }

    // OK in "Audio/MIDI Settings…", as the user does once the server runs again.
    void settingsOk(const Program& run) {
        const Window settings = openSettings(run);
        ASSERT_NE(settings, 0u) << "no settings window";
        button(settings, kSettingsOk, true);
        button(settings, kSettingsOk, false);
        ASSERT_TRUE(within([&] { return titled("Audio/MIDI Settings") == 0; })) << "OK leaves the window open";
    }

    // Closing the main window ends the program within the user's 5 s, with exit 0 and
    // the settings written. A program that overruns is given its server back after
    // 20 s, so that the time it took is told.
    void closesWithinFiveSeconds(Program& run, const char* when) {
        const Clock::time_point asked = Clock::now();
        requestClose(run.window);
        siginfo_t info{};
        within([&] {  // whether it ended, leaving it to quitsCleanly to collect
            return ::waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   info.si_pid == run.pid;
        }, 20s);
        const double took = secondsSince(asked);
        RecordProperty("quit_seconds", std::to_string(took));
        EXPECT_LE(took, 5.0) << "closing the window " << when << " ended the program after " << took << " s"
                             << (took >= 20 ? " (still running)" : "");
        if (server) server->signal(SIGCONT);
        quitsCleanly(run, when);
    }

    bool ownServer = false;  // a server of the test's own, which it may kill or freeze
    std::unique_ptr<testsupport::PulseServer> server;
    testsupport::PulseRig sound;
    std::map<std::string, std::optional<std::string>> saved;
};

// For the tests that kill or freeze the server.
class ProgramOnItsOwnSoundServer : public ProgramOnASoundServer {
protected:
    void SetUp() override {
        ownServer = true;
        ProgramOnASoundServer::SetUp();
    }
};

TEST_P(ProgramOnASoundServer, PlaysTheClickAndItsEcho) {
    Program run;
    ASSERT_NO_FATAL_FAILURE(launchOnServer(run));
    ASSERT_NO_FATAL_FAILURE(hearsClickAndEcho());
    expectRoad(run);
    EXPECT_EQ(titled(kAlertTitle), 0u) << "an audio alert while the pedal plays";
    requestClose(run.window);
    quitsCleanly(run, "closing the main window");
}

TEST_P(ProgramOnItsOwnSoundServer, AServerKilledWhilePlayingIsToldOnceAtLittleCostAndOkPlaysAgain) {
    Program run;
    ASSERT_NO_FATAL_FAILURE(launchOnServer(run));
    ASSERT_NO_FATAL_FAILURE(hearsClickAndEcho());
    // Every alert the program shows is also written to its standard error.
    const size_t alertsBefore = contentOf(programErrors).size();
    const double cpuBefore = cpuSeconds(run.pid);
    sound.stopListening();
    const Clock::time_point killed = Clock::now();
    server->end(SIGKILL);

    // The user's bounds: told within 2 s, and over the 3 s after the loss no more than
    // a fifth of one core spent on a stream that cannot play.
    double toldAfter = -1;
    within([&] {
        if (toldAfter < 0 && titled(kAlertTitle) != 0) toldAfter = secondsSince(killed);
        return secondsSince(killed) >= 3;
    }, 10s);
    const double cpu = (cpuSeconds(run.pid) - cpuBefore) / secondsSince(killed);
    RecordProperty("alert_seconds", std::to_string(toldAfter));
    RecordProperty("cpu_percent", std::to_string(cpu * 100));
    EXPECT_TRUE(toldAfter >= 0 && toldAfter <= 2) << "\"" << kAlertTitle << "\" "
        << (toldAfter < 0 ? "not shown within 3 s" : "shown after " + std::to_string(toldAfter) + " s");
    EXPECT_LT(cpu, 0.2) << "the program used " << cpu * 100 << " % of a core in the 3 s after the server died";
    const std::string told = contentOf(programErrors).substr(alertsBefore);
    EXPECT_EQ(alertsIn(told), 1u) << "alerts since the server died:" << told;
    const bool stopped = told.find("The audio server stopped") != std::string::npos;
    const bool unplugged = told.find("The audio device was disconnected") != std::string::npos;
    EXPECT_TRUE(stopped || (GetParam() == Road::AlsaDefault && unplugged)) << "the alert says:" << told;

    if (titled(kAlertTitle) != 0) {
        ASSERT_TRUE(dismiss(kAlertTitle)) << "the alert does not go";
    }
    ASSERT_TRUE(server->start() && sound.listen()) << "pulseaudio did not start again";
    ASSERT_NO_FATAL_FAILURE(settingsOk(run));
    ASSERT_NO_FATAL_FAILURE(hearsClickAndEcho());
    expectRoad(run);
    EXPECT_EQ(titled(kAlertTitle), 0u) << "told again";
    closesWithinFiveSeconds(run, "after the server came back");
}

// Frozen, the server leaves the program's stream thread waiting inside the audio
// library (on ALSA, inside the pulse plug-in), where no stop reaches it.
TEST_P(ProgramOnItsOwnSoundServer, QuitWhileTheServerIsFrozenEndsWithinFiveSecondsWithTheSettingsKept) {
    Program run;
    ASSERT_NO_FATAL_FAILURE(launchOnServer(run));
    ASSERT_NO_FATAL_FAILURE(hearsClickAndEcho());
    server->signal(SIGSTOP);
    // The user gets to the close button a second later; the thread is stuck by then.
    const Clock::time_point frozen = Clock::now();
    within([&] { return secondsSince(frozen) >= 1; }, 5s);
    closesWithinFiveSeconds(run, "while the server is frozen");
}

INSTANTIATE_TEST_SUITE_P(Road, ProgramOnASoundServer, ::testing::Values(Road::PulseAudio, Road::AlsaDefault),
                         [](const ::testing::TestParamInfo<Road>& info) { return nameOf(info.param); });
INSTANTIATE_TEST_SUITE_P(Road, ProgramOnItsOwnSoundServer, ::testing::Values(Road::PulseAudio, Road::AlsaDefault),
                         [](const ::testing::TestParamInfo<Road>& info) { return nameOf(info.param); });

}  // namespace
