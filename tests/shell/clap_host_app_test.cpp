// The application's set-up, request timer, window size, state files and quit, on
// the fake plug-in and audio library in a scratch data folder, with its main
// window and alerts recorded.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include "file_faults.h"
#include "host_fixture.h"
#include "shell/clap_host_app.h"
#include "standalone/audio_error_text.h"

namespace {

using namespace satest;
namespace fs = std::filesystem;
using Calls = std::vector<std::string>;
using Alerts = std::vector<std::pair<std::string, std::string>>;  // title, text
using Size = std::pair<uint32_t, uint32_t>;

// The handle that RecordingWindow::pluginParentWindow returns for every call; the expected GUI
// calls compare against it, so the host has to pass this exact value to the plug-in.
constexpr unsigned long kParent = 0x4a00007;
// The parent handle is written in decimal after the API name, because that is how std::to_string
// formats an unsigned long.
const std::string kSetParent = "gui.set_parent x11 " + std::to_string(kParent);

// One object serves as both the main window and the alert sink; the fixture passes it twice to
// ClapHostApp. It records each window call as text and each alert in order. Each chooser and the
// replace question answer from the fields the test sets beforehand.
struct RecordingWindow final : MainWindowPort, AlertSink {
    Calls calls;
    Alerts alerts;
    bool userResizable = false;
    // The save choice is used up by one chooser. The open choice is returned every time, so
    // repeated opens reach the same file.
    std::optional<fs::path> saveChoice, openChoice;  // none: the user cancels
    // Each entry holds the starting folder and the suggested name of one save chooser, so tests
    // can check both where the chooser starts and what name it offers.
    std::vector<std::pair<fs::path, std::string>> saveChoosers;  // where each started: folder, name
    std::vector<fs::path> openChoosers;
    std::vector<fs::path> replaceQuestions;
    bool replace = true;  // the answer to each

    void orderFront() override { calls.push_back("orderFront"); }
    void setContentSize(uint32_t w, uint32_t h) override {
        calls.push_back("setContentSize " + std::to_string(w) + " " + std::to_string(h));
    }
    void setUserResizable(bool resizable) override { userResizable = resizable; }
    unsigned long pluginParentWindow() override { return kParent; }
    std::optional<fs::path> chooseStateFileToSave(const fs::path& folder, const std::string& name) override {
        saveChoosers.emplace_back(folder, name);
        // After the user declines to replace a file, the host opens the chooser again; the empty
        // answer ends that save.
        return std::exchange(saveChoice, std::nullopt);  // a second chooser is cancelled
    }
    std::optional<fs::path> chooseStateFileToOpen(const fs::path& folder) override {
        openChoosers.push_back(folder);
        // This is not reset, unlike the save choice.
        return openChoice;
    }
    bool confirmReplace(const fs::path& file) override {
        replaceQuestions.push_back(file);
        return replace;
    }
    // The hook runs before the alert is stored, so a test can sample the program's state at the
    // moment the alert appears.
    std::function<void()> onAlert;
    void showAlert(const std::string& title, const std::string& text) override {
        if (onAlert) onAlert();
        alerts.emplace_back(title, text);
    }
};

// A plug-in whose window cannot resize, as the pedal's, on one duplex device.
struct ShellApp : HostFixture {
    fs::path root;
    RecordingWindow window;
    // ClapHostApp takes char* arguments, so the name lives in a writable array. The entry's init
    // call is expected to carry this text ("init Lumivex").
    char arg0[8] = "Lumivex";
    char* argv[2] = {arg0, nullptr};
    // Members initialize in declaration order, so window and argv exist before the app. The body
    // below and each test change world and audio before doSetup.
    ClapHostApp app{window, window, &FakeWorld::entry, FakeWorld::descriptor.id, 1, argv};

    ShellApp() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a literal.
        char pattern[] = "/tmp/lumivex-shell-XXXXXX";
        root = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
        // The defaults are: the plug-in offers the GUI extension, its window cannot resize, and
        // there is one device with two inputs and two outputs that offers and runs at 44100.
        world.config.extensions.insert(CLAP_EXT_GUI);
        world.config.gui.canResize = false;
        audio.devices = {{"Interface", 2, 2, {44100}, 44100}};
    }
    ~ShellApp() override {
        // Quit runs before the folder is removed, so its settings write lands inside root. Tests
        // that already quit rely on a second call doing nothing more.
        app.applicationWillTerminate();
        ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(root);
    }

    // The GUI calls of set-up, after the proxy's own API check at creation.
    Calls setupGuiCalls() const {
        Calls gui;
        // rfind at position 0 acts as a prefix test, so only calls that begin with "gui." are
        // kept.
        for (const std::string& call : world.last->calls)
            if (call.rfind("gui.", 0) == 0) gui.push_back(call);
        // Guarding on empty matters for plug-ins that made no GUI call at all.
        if (!gui.empty()) gui.erase(gui.begin());
        return gui;
    }
    // Audio counts as started once the fake library has seen any stream open.
    bool audioStarted() const { return !audio.opens.empty(); }
};

// This is the full set-up order when everything works. The size is read before the host asks
// whether the window can resize, and show comes only after embedding.
const Calls kToShow = {"gui.is_api_supported x11", "gui.create x11", "gui.set_scale", "gui.get_size",
                       "gui.can_resize", kSetParent, "gui.show"};
// This is the order when the size cannot be read or is rejected: the host destroys the window
// without asking can_resize or embedding.
const Calls kToDestroy = {"gui.is_api_supported x11", "gui.create x11", "gui.set_scale", "gui.get_size",
                          "gui.destroy"};

TEST_F(ShellApp, SetUpEmbedsThePluginWindowAtItsSizeStartsAudioAndQuitUndoesItOnce) {
    app.doSetup();
    // The window is brought forward first, then sized to the plug-in's reported 394 by 722.
    EXPECT_EQ(window.calls, (Calls{"orderFront", "setContentSize 394 722"}));
    EXPECT_EQ(setupGuiCalls(), kToShow);
    EXPECT_TRUE(audioStarted());
    // The plug-in's own resize request is carried out on the window but answered false.
    EXPECT_FALSE(host->gui_request_resize(300, 200)) << "the window follows, but the answer is no";
    EXPECT_EQ(window.calls.back(), "setContentSize 300 200");
    // The window cannot resize: a drag leaves it at the plug-in's size.
    EXPECT_FALSE(window.userResizable);
    // With a fixed-size plug-in, any drag size maps back to the plug-in's size.
    EXPECT_EQ(app.windowWillResize(1000, 50), (Size{394, 722}));

    app.applicationWillTerminate();
    const Calls& quit = world.destroyedCalls;
    // At quit the GUI is hidden and destroyed before processing stops and the plug-in deactivates.
    EXPECT_EQ(Calls(quit.end() - 4, quit.end()), (Calls{"gui.hide", "gui.destroy", "stop_processing", "deactivate"}));
    EXPECT_FALSE(app.requestTimerRunning());
    // Settings are written under XDG_DATA_HOME, in clap-standalone-host, then the plug-in id, as
    // settings.claphost.
    EXPECT_TRUE(fs::exists(root / "clap-standalone-host" / FakeWorld::descriptor.id / "settings.claphost"));
    app.applicationWillTerminate();
    // The entry saw exactly one init and one deinit despite the two quits.
    EXPECT_EQ(world.entryCalls, (Calls{"init Lumivex", "deinit"}));
}

TEST_F(ShellApp, AResizableWindowTakesWhatThePluginAdjustsTo) {
    // With resizing on, the fake rounds down to multiples of 10: 394 by 722 becomes 390 by 720,
    // and 1005 by 503 becomes 1000 by 500.
    world.config.gui.canResize = true;  // to multiples of 10
    app.doSetup();
    EXPECT_TRUE(window.userResizable);
    // Index 1 is the size call that follows orderFront.
    EXPECT_EQ(window.calls[1], "setContentSize 390 720");
    EXPECT_EQ(app.windowWillResize(1005, 503), (Size{1000, 500}));
    app.windowDidResize(1000, 500);
    // The size the user settled on is passed to the plug-in.
    EXPECT_EQ(world.last->calls.back(), "gui.set_size 1000 500");
}

struct SetUpCase {
    const char* name;
    void (*configure)(FakeWorld&);
    std::string alert;  // the "Plugin Error" text; empty: none, and audio starts
    Calls gui;          // the GUI calls of set-up
};

// The row's name is what gtest prints for a failing case.
void PrintTo(const SetUpCase& row, std::ostream* out) { *out << row.name; }

struct SetUp : ShellApp, ::testing::WithParamInterface<SetUpCase> {};

// After any of them the program runs on: requests are taken (and a restart needs
// a stream's rate), and quit hides and destroys whatever window the plug-in has.
TEST_P(SetUp, AlertsAndStartsAudioOnlyWhenThePluginAndItsWindowAreUsable) {
    const SetUpCase& row = GetParam();
    // The fault is put in place before set-up, so set-up meets it.
    row.configure(world);
    app.doSetup();
    EXPECT_EQ(window.alerts, row.alert.empty() ? Alerts{} : (Alerts{{"Plugin Error", row.alert}}));
    EXPECT_EQ(audioStarted(), row.alert.empty());
    // In the NoPlugin row no plug-in is made, so there are no GUI calls to compare.
    if (world.last != nullptr) {
        EXPECT_EQ(setupGuiCalls(), row.gui);
    }

    host->request_callback();
    host->restartPlugin();
    app.timerCallback();
    // A single tick clears both requests in every row, including rows where nothing started.
    EXPECT_FALSE(host->callbackRequested.load() || host->restartRequested.load());
    if (!audioStarted() && world.last != nullptr) {
        // Without a running stream there is no sample rate, so the restart request must not
        // activate the plug-in.
        EXPECT_EQ(std::count(world.last->calls.begin(), world.last->calls.end(), "activate"), 0) << "no rate";
    }

    app.applicationWillTerminate();
    const Calls& quit = world.destroyedCalls;
    const auto hide = std::find(quit.begin(), quit.end(), "gui.hide");
    // The hide + 1 check keeps the index inside the list. The pair hide-then-destroy is required
    // exactly when set-up made GUI calls; it must be absent in the NoPlugin and NoWindow rows.
    EXPECT_EQ(hide != quit.end() && hide + 1 != quit.end() && hide[1] == "gui.destroy", !row.gui.empty());
}

// Each test is named after its row's name through the last argument.
INSTANTIATE_TEST_SUITE_P(
    ShellApp, SetUp,
    ::testing::Values(
        SetUpCase{"NoPlugin", [](FakeWorld& w) { w.offerFactory = false; }, kNoPluginText, {}},
        SetUpCase{"NoWindow", [](FakeWorld& w) { w.config.extensions.erase(CLAP_EXT_GUI); }, "", {}},
        SetUpCase{"LargestWindow", [](FakeWorld& w) { w.config.gui.width = w.config.gui.height = 16384; }, "",
                  kToShow},
        SetUpCase{"Create", [](FakeWorld& w) { w.config.gui.create = false; },
                  "The plugin failed to create its user interface.", {"gui.is_api_supported x11", "gui.create x11"}},
        SetUpCase{"GetSize", [](FakeWorld& w) { w.config.gui.getSize = false; },
                  "The plugin failed to report its window size.", kToDestroy},
        SetUpCase{"ZeroByZero", [](FakeWorld& w) { w.config.gui.width = w.config.gui.height = 0; },
                  "The plugin reported an invalid window size (0 x 0).", kToDestroy},
        SetUpCase{"TooWide", [](FakeWorld& w) { w.config.gui.width = 16385, w.config.gui.height = 16384; },
                  "The plugin reported an invalid window size (16385 x 16384).", kToDestroy},
        SetUpCase{"TooTall", [](FakeWorld& w) { w.config.gui.width = 16384, w.config.gui.height = 16385; },
                  "The plugin reported an invalid window size (16384 x 16385).", kToDestroy},
        SetUpCase{"SetParent", [](FakeWorld& w) { w.config.gui.setParent = false; },
                  "The plugin failed to embed its user interface. Please contact the plugin developer.",
                  Calls(kToShow.begin(), kToShow.end() - 1)}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) { return info.param.name; });

// With 192 frames per buffer, reactivation asks for 1 to 384 frames (twice the buffer) at the
// stream's 44100.
TEST_F(ShellApp, OneTickServesTheCallbackThenReactivatesWhileTheStreamRuns) {
    audio.chosenFrames = 192;
    app.doSetup();
    FakePlugin& p = *world.last;
    // The test waits until the audio thread has processed a block, so the stream is really running
    // before the requests are made.
    ASSERT_TRUE(eventually([&] { return p.blocks.load(std::memory_order_acquire) > 0; }));
    // Clearing the calls leaves only the tick's own calls to compare.
    p.calls.clear();

    host->request_callback();
    host->restartPlugin();
    app.timerCallback();
    // The main-thread callback is served before the restart, and the restart runs stop,
    // deactivate, activate, start in that order.
    EXPECT_EQ(p.calls, (Calls{"on_main_thread", "stop_processing", "deactivate", "activate", "start_processing"}));
    EXPECT_EQ(std::tie(p.activatedRate, p.activatedMin, p.activatedMax), std::make_tuple(44100.0, 1u, 384u))
        << "the stream's rate, up to twice its buffer";
    // The restart reuses the running stream rather than opening a new one.
    EXPECT_EQ(audio.opens.size(), 1u);
    const uint64_t before = p.blocks.load(std::memory_order_acquire);
    // Blocks keep arriving after reactivation.
    EXPECT_TRUE(eventually([&] { return p.blocks.load(std::memory_order_acquire) > before + 2; }));

    p.calls.clear();
    app.timerCallback();
    EXPECT_TRUE(p.calls.empty()) << "each request is served once";
}

TEST_F(ShellApp, AudioErrorsFromOtherThreadsAreShownAtTheNextTickAndLogged) {
    app.doSetup();
    // join ensures the report has finished on the other thread before the checks run.
    std::thread([&] { host->reportAudioError("the device went away"); }).join();
    EXPECT_TRUE(window.alerts.empty()) << "not shown off the main thread";
    ::testing::internal::CaptureStderr();
    app.timerCallback();
    // The message is written to stderr with its prefix at the tick that shows it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error Reported: the device went away\n");
    EXPECT_EQ(window.alerts, (Alerts{{"Unable to configure audio", "the device went away"}}));
}

TEST_F(ShellApp, AServerThatGoesAwayIsToldOnceAtTheNextTick) {
    audio.api = AudioApi::UnixJack;
    app.doSetup();
    // The test waits for the stream thread to run before the server goes away.
    ASSERT_TRUE(eventually([&] { return audio.streamThreadBlocks.load() > 0; }));
    audio.serverGoes = true;
    ASSERT_TRUE(eventually([&] { return !host->rtaDac->stream.isRunning(); }));
    EXPECT_TRUE(window.alerts.empty());
    app.timerCallback();
    // A second tick must not repeat the alert.
    app.timerCallback();
    EXPECT_EQ(window.alerts, (Alerts{{"Unable to configure audio", kAudioServerStoppedText}}));
}

// The audio system stuck inside a look-up at start, at the settings window's
// opening and at its OK: each goes on after the bound and says so once, the pedal
// plays on, and the next look works.
TEST_F(ShellApp, ALookUpThatNeverAnswersIsToldOnceAndTheNextOneWorks) {
    host->libraryAnswerBound = std::chrono::milliseconds(1000);  // ample for a look that is not stuck
    const Alerts told{{"Unable to configure audio", kAudioSystemNotAnsweringText}};
    // Two ticks must give exactly one alert, which the exchange clears. After the stuck look-ups
    // are released, a fresh refresh has to succeed.
    auto tellsOnce = [&](const char* where) {
        app.timerCallback();
        app.timerCallback();
        EXPECT_EQ(std::exchange(window.alerts, {}), told) << where;
        audio.releaseLookups();
        EXPECT_TRUE(host->refreshAudioDevices()) << where << ": the next look";
    };
    // Because look-ups hang from the start, set-up gives up after the bound without opening audio.
    audio.lookupsHang = true;
    app.doSetup();
    EXPECT_FALSE(audioStarted());
    tellsOnce("start");
    // The stream is started only after the release, so it runs during the later hangs.
    host->startAudioThread();
    const struct {
        const char* where;
        std::function<void()> act;
    } actions[] = {
        {"the settings window", [&] { host->refreshAudioDevices(); }},
        {"its OK", [&] {
             host->refreshAudioDevices();
             // These arguments are device 1 for input and output, two channels each, both enabled,
             // at 44100.
             host->startAudioThreadOn(1, 2, true, 1, 2, true, 44100);
         }},
    };
    for (const auto& action : actions) {
        audio.lookupsHang = true;
        action.act();
        // A hanging look-up must not stop the running stream.
        EXPECT_TRUE(host->rtaDac->stream.isRunning()) << action.where;
        // The list still holds the device found before the hang.
        EXPECT_EQ(host->getOutputAudioDevices().size(), 1u) << action.where << ": the devices last seen stay";
        tellsOnce(action.where);
    }
}

// A stuck look holds libjack's client lock, which closing the stream waits for.
TEST_F(ShellApp, QuitWithALookStuckWritesTheSettingsBeforeAnyCallTheLookHolds) {
    host->libraryAnswerBound = std::chrono::milliseconds(200);
    app.doSetup();
    ASSERT_TRUE(audioStarted());
    audio.lookupsHang = true;
    host->refreshAudioDevices();
    const fs::path settings = root / "clap-standalone-host" / FakeWorld::descriptor.id / "settings.claphost";
    // On the library's thread, which the bound leaves behind: set before the test
    // reads it, and never called again.
    static std::atomic<bool> heldBeforeWritten{false};
    // The path is captured by value because the hook may run on the left-behind thread after this
    // test has returned. Any held call that finds no settings file means quit reached the audio
    // system first.
    audio.onHeldCall = [settings] {
        if (!fs::exists(settings)) heldBeforeWritten = true;
    };
    app.applicationWillTerminate();
    EXPECT_TRUE(fs::exists(settings));
    EXPECT_FALSE(heldBeforeWritten.load()) << "quit waited on the stuck audio system before it wrote the settings";
}

TEST_F(ShellApp, QuitWritesTheSettingsBeforeItClosesTheMidiInputs) {
    // One ALSA port means set-up opens one MIDI input.
    midi.ports[MidiApi::LinuxAlsa] = 1;
    app.doSetup();
    ASSERT_EQ(midi.opened.size(), 1u);
    const fs::path settings = root / "clap-standalone-host" / FakeWorld::descriptor.id / "settings.claphost";
    bool writtenFirst = false;
    // The hook records whether the settings file exists at the moment the input is deleted.
    midi.onDelete = [&] { writtenFirst = fs::exists(settings); };
    app.applicationWillTerminate();
    // The hook is dropped so the destructor's second quit cannot call a lambda that holds
    // references to locals.
    midi.onDelete = nullptr;
    EXPECT_TRUE(writtenFirst);
}

TEST_F(ShellApp, LaunchRunsSetUpFromTheMainLoopWhoseTimerServesRequests) {
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(window.calls.empty()) << "set-up waits for the loop";
    // Set-up is scheduled on the default GLib context. Each blocking iteration runs one turn, for
    // at most 1000 turns, until the plug-in exists.
    for (int turns = 0; turns < 1000 && world.last == nullptr; ++turns) g_main_context_iteration(nullptr, TRUE);
    ASSERT_NE(world.last, nullptr);
    const Calls& calls = world.last->calls;
    host->request_callback();
    // The request is served by the timer on the same loop, not by a direct tick.
    for (int turns = 0; turns < 1000 && calls.back() != "on_main_thread"; ++turns)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(calls.back(), "on_main_thread");
}

TEST_F(ShellApp, StateFilesGetTheChstreamExtensionAndOpenAgain) {
    app.doSetup();
    // The three pairs cover each case: a foreign extension is replaced, a missing one is added,
    // and ".chstream" is kept.
    for (const auto& [chosen, written] : {std::pair{"take.wav", "take.chstream"}, std::pair{"take2", "take2.chstream"},
                                          std::pair{"take3.chstream", "take3.chstream"}}) {
        window.saveChoice = root / chosen;
        app.saveStateFileAs();
        EXPECT_TRUE(fs::exists(root / written)) << chosen;
        // The chosen name itself exists only when it already equals the written name.
        EXPECT_EQ(fs::exists(root / chosen), std::string(chosen) == written) << chosen;
    }
    window.openChoice = root / "take2.chstream";
    app.openStateFile();
    // The state saved as take2 is what the plug-in is given back on open.
    EXPECT_EQ(world.last->loaded, world.config.state);
    EXPECT_TRUE(window.alerts.empty());
}

TEST_F(ShellApp, SettingsThatWereNotUsedAreToldOnceAfterSetUpWithThePedalPlaying) {
    const fs::path dir = root / "clap-standalone-host" / FakeWorld::descriptor.id;
    fs::create_directories(dir);
    writeFile(dir / "settings.claphost", "damaged");
    // The plug-in refuses the damaged settings.
    world.config.loadResult = false;
    bool playing = false;
    // The hook records whether audio was already running when the alert appeared.
    window.onAlert = [&] { playing = audioStarted(); };
    app.doSetup();
    // The alert comes at the first tick after set-up, not during set-up.
    app.timerCallback();
    ASSERT_EQ(window.alerts.size(), 1u);
    EXPECT_EQ(window.alerts[0].first, "Unable to open file");
    // The refused file is kept as settings.refused.claphost in the same folder, and its path is
    // named in the alert text.
    EXPECT_NE(window.alerts[0].second.find((dir / "settings.refused.claphost").string()), std::string::npos);
    EXPECT_TRUE(playing);
}

// Only the first "{}" is replaced; every text passed here holds one.
std::string withFile(std::string text, const fs::path& file) { return text.replace(text.find("{}"), 2, file); }

// Root passes every permission check; while one of these lives, the thread does not.
struct AsAnOrdinaryUser {
    // Version 3 with pid 0 refers to the calling thread and uses two data words, hence two
    // structs.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    AsAnOrdinaryUser() {
        ::syscall(SYS_capget, &header, saved);
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        // Both bits lie in the low word. Removing them from the effective set makes file
        // permission bits apply even when run as root.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &header, lowered);
    }
    // The saved sets are restored when the guard goes out of scope.
    ~AsAnOrdinaryUser() { ::syscall(SYS_capset, &header, saved); }
};

const std::string kOldPreset = "the preset that was there";

TEST_F(ShellApp, ASaveThatFailsIsToldWithTheFileAndWhyAndKeepsTheFileItWasToReplace) {
    app.doSetup();
    writeFile(root / "preset.chstream", kOldPreset);
    fs::create_directories(root / "locked");
    // The owner may read and enter this folder but not create files in it.
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string kept = " The file that was there is kept as it was.";
    const struct {
        const char* chosen;
        bool fullDisk, pluginFails;
        std::string text;  // {}: the file written
    } rows[] = {
        {"locked/take", false, false, "“{}” could not be written: Permission denied."},
        {"preset", true, false, "“{}” could not be written: File too large." + kept},
        {"preset.chstream", false, true, "The plugin could not save its state to “{}”." + kept},
    };
    for (const auto& row : rows) {
        world.last->config.saveResult = !row.pluginFails;
        // The fullDisk row gets a 64 KiB state; the other rows get 8 bytes.
        world.last->config.state.assign(row.fullDisk ? 64 * 1024 : 8, 0x5A);
        window.saveChoice = root / row.chosen;
        window.alerts.clear();
        {
            // The lowered capabilities and the disk fault live only inside this block, so the
            // checks below run normally.
            const AsAnOrdinaryUser user;
            std::optional<FullDisk> full;
            if (row.fullDisk) full.emplace();
            app.saveStateFileAs();
        }
        // The alert names the path actually written (with its .chstream extension), not the path
        // that was chosen.
        const Alerts told{{"Unable to save file", withFile(row.text, stateFilePathFor(root / row.chosen))}};
        EXPECT_EQ(window.alerts, told) << row.chosen;
    }
    // Full permissions are restored so the folder can be read and later removed.
    fs::permissions(root / "locked", fs::perms::owner_all);
    // Neither failed save touched the existing preset.
    EXPECT_EQ(textOf(root / "preset.chstream"), kOldPreset);
    EXPECT_TRUE(fs::is_empty(root / "locked"));
}

TEST_F(ShellApp, AnOpenThatFailsIsToldWithTheFileAndWhy) {
    app.doSetup();
    writeFile(root / "random.chstream", "random bytes");
    for (const auto& [chosen, pluginTakesIt, text] :
         {std::tuple{"gone.chstream", true, "“{}” could not be read: No such file or directory."},
          std::tuple{"random.chstream", false, "“{}” is not a pedal state file."}}) {
        world.last->config.loadResult = pluginTakesIt;
        window.openChoice = root / chosen;
        window.alerts.clear();
        app.openStateFile();
        // Every failure to open ends with the same reassurance sentence.
        const std::string told = withFile(text, root / chosen) + " The pedal keeps the settings it has.";
        EXPECT_EQ(window.alerts, (Alerts{{"Unable to open file", told}}));
    }
}

TEST_F(ShellApp, TheReplaceQuestionIsAskedOnceAboutTheFileThatWillBeWritten) {
    app.doSetup();
    int n = 0;
    for (const auto& [typed, replace] :
         {std::pair{"Untitled", true}, std::pair{"take.wav", true}, std::pair{"Untitled", false}}) {
        // Each round uses a fresh folder. For "take.wav" the written file is take.chstream, and
        // the question must name that file, not the typed one.
        const fs::path folder = root / std::to_string(++n), written = stateFilePathFor(folder / typed);
        fs::create_directories(folder);
        writeFile(folder / typed, kOldPreset);
        writeFile(written, kOldPreset);
        window.replaceQuestions.clear();
        window.replace = replace;
        window.saveChoice = folder / typed;
        app.saveStateFileAs();
        // The question is asked exactly once, about the file that would be written.
        EXPECT_EQ(window.replaceQuestions, std::vector{written}) << n;
        EXPECT_EQ(textOf(written) == kOldPreset, !replace) << n;
        // The typed file is never touched, even when it differs from the written one.
        EXPECT_EQ(textOf(folder / typed), kOldPreset) << n;
        // After a refusal the chooser reopens in the same folder, suggesting the written file's
        // name.
        if (!replace) { EXPECT_EQ(window.saveChoosers.back(), std::pair(folder, written.filename().string())) << n; }
    }
}

TEST_F(ShellApp, ChoosersStartInTheFolderOfTheLastStateFileSavedOrOpenedElseAtHome) {
    app.doSetup();
    const fs::path home = g_get_home_dir();
    fs::create_directories(root / "opens");
    writeFile(root / "opens" / "take.chstream", "FAKE");
    window.saveChoice = root / "take";
    app.saveStateFileAs();
    window.openChoice = root / "opens" / "take.chstream";
    app.openStateFile();
    // saveChoice was used up by the first save, so this chooser is cancelled. Its starting folder
    // still shows that the open moved it to root/opens.
    app.saveStateFileAs();  // cancelled
    // The first save started at home because nothing had been saved yet. The last one starts where
    // the state file was opened.
    EXPECT_EQ(window.saveChoosers, (decltype(window.saveChoosers){{home, "Untitled"}, {root / "opens", "Untitled"}}));
    // The open chooser starts at root, the folder of the file saved just before.
    EXPECT_EQ(window.openChoosers, std::vector{root});
}

}  // namespace
