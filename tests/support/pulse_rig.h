// A PulseAudio server of a test's own, and a client of a server that plays a click
// and records what comes back, for the end-to-end tests of the road where no JACK
// server runs. The server runs pulse_null_sinks.pa: null sinks "feed" and "out",
// no hardware. Link libpulse-simple (pkg-config "libpulse-simple") to use them; the
// client names of a server's streams come from `pactl` (pulseaudio-utils).
#pragma once

#include <fcntl.h>
#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "wait.h"

extern char** environ;

namespace testsupport {

// Killing or stopping it touches no other program's sound server: it listens on a
// socket in its own folder only, with that folder as its home and runtime folder,
// and no display or session bus to announce itself on.
class PulseServer {
public:
    PulseServer(std::string script, std::string folder) : script_(std::move(script)), folder_(std::move(folder)) {}
    ~PulseServer() {
        signal(SIGCONT);
        end(SIGKILL);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    std::string address() const { return "unix:" + folder_ + "/native"; }

    // Starts it (again, on the same socket) and waits until a client can record
    // from its default source; false when it does not come up within 20 s.
    bool start() {
        // Its state, cookie and runtime files in its folder; a bus that is not there,
        // which it gives up on at once instead of trying to start one.
        const std::map<std::string, std::string> overridden{
            {"HOME", folder_},
            {"XDG_CONFIG_HOME", folder_},
            {"XDG_RUNTIME_DIR", folder_},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder_ + "/no-bus"}};
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "DISPLAY" && name != "PULSE_SERVER" && name != "LD_PRELOAD" && !overridden.contains(name))
                env.push_back(entry);
        }
        for (const auto& [name, value] : overridden) env.push_back(name + "=" + value);
        const std::string socket = "module-native-protocol-unix auth-anonymous=1 socket=" + folder_ + "/native";
        const std::vector<std::string> args{"pulseaudio", "-n", "-F", script_, "-L", socket, "--daemonize=no",
                                            "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                                            "--log-level=error"};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, (folder_ + "/server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        const int failed = ::posix_spawnp(&pid_, "pulseaudio", &files, nullptr, pointers(args).data(),
                                          pointers(env).data());
        posix_spawn_file_actions_destroy(&files);
        if (failed != 0) pid_ = 0;
        return failed == 0 && waitFor([&] {
                   if (pa_simple* probe = open(PA_STREAM_RECORD, nullptr); probe != nullptr) {
                       pa_simple_free(probe);
                       return true;
                   }
                   std::this_thread::sleep_for(std::chrono::milliseconds(20));
                   return false;
               }, std::chrono::seconds(20));
    }

    // SIGKILL: it dies; SIGTERM: it shuts down in order. It is reaped either way.
    void end(int how) {
        if (pid_ <= 0) return;
        ::kill(pid_, how);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    // SIGSTOP: it freezes with its clients connected; SIGCONT: it goes on.
    void signal(int which) const {
        if (pid_ > 0) ::kill(pid_, which);
    }

    // A stream of 48 kHz stereo float samples on `device` of the server at `address`.
    static pa_simple* open(const std::string& address, pa_stream_direction_t direction, const char* device) {
        constexpr pa_sample_spec samples{PA_SAMPLE_FLOAT32LE, 48000, 2};
        // Small buffers: a click written is heard at once, a recording arrives as it is made.
        const uint32_t bytes = 480 * 2 * sizeof(float);
        const pa_buffer_attr attr{static_cast<uint32_t>(-1), bytes, static_cast<uint32_t>(-1),
                                  static_cast<uint32_t>(-1), bytes};
        return pa_simple_new(address.c_str(), "lumivex-e2e-rig", direction, device, "rig", &samples, nullptr, &attr,
                             nullptr);
    }
    pa_simple* open(pa_stream_direction_t direction, const char* device) const {
        return open(address(), direction, device);
    }

private:
    static std::vector<char*> pointers(const std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
        out.push_back(nullptr);
        return out;
    }

    std::string script_;
    std::string folder_;
    pid_t pid_ = 0;
};

// Plays into the sink "feed" of a server and records the monitor of its sink "out".
class PulseRig {
public:
    static constexpr size_t kRecordFrames = 72000;  // 1.5 s at 48 kHz

    explicit PulseRig(std::string address = "") : address_(std::move(address)) {}
    void setAddress(std::string address) { address_ = std::move(address); }
    const std::string& address() const { return address_; }

    // An idle null sink renders two seconds at a time, so that a stream just
    // connected to its monitor may wait that long for its first samples: long enough
    // for a player to take its stream for stuck. A listener of short latency on each
    // monitor, kept until the next call, keeps the sinks rendering in short blocks.
    // True once both have heard samples; call it again on a server started again.
    // Stop listening before the server dies: libpulse, when it loses a server while
    // a stream still holds samples from it, waits for them in the thread that the
    // stream's release needs, and the release never returns.
    bool listen() {
        listeners_.clear();
        for (const char* monitor : {"feed.monitor", "out.monitor"}) {
            pa_simple* listener = PulseServer::open(address_, PA_STREAM_RECORD, monitor);
            if (listener == nullptr) return false;
            listeners_.emplace_back(listener, &pa_simple_free);
            float first[2];
            if (pa_simple_read(listener, first, sizeof first, nullptr) != 0) return false;
        }
        return true;
    }
    void stopListening() { listeners_.clear(); }

    // A click of 0.5 on both channels played into "feed" just after a take of
    // kRecordFrames from "out.monitor" starts; false when the server cannot be
    // reached or goes away meanwhile. Never call it while the server is stopped:
    // the library waits for it without end.
    bool clickAndRecord() {
        pa_simple* record = PulseServer::open(address_, PA_STREAM_RECORD, "out.monitor");
        pa_simple* play = PulseServer::open(address_, PA_STREAM_PLAYBACK, "feed");
        std::vector<float> click(4800 * 2, 0.0f);
        click[1200 * 2] = click[1200 * 2 + 1] = 0.5f;
        std::vector<float> frames(kRecordFrames * 2);
        const bool done = record != nullptr && play != nullptr &&
                          pa_simple_write(play, click.data(), click.size() * sizeof(float), nullptr) == 0 &&
                          pa_simple_drain(play, nullptr) == 0 &&
                          pa_simple_read(record, frames.data(), frames.size() * sizeof(float), nullptr) == 0;
        for (pa_simple* stream : {record, play})
            if (stream != nullptr) pa_simple_free(stream);
        for (size_t i = 0; done && i < kRecordFrames; ++i)
            for (int c = 0; c < 2; ++c) take_[c][i] = frames[2 * i + c];
        return done;
    }
    // Valid after clickAndRecord() said true, until the next take.
    const std::array<std::vector<float>, 2>& recording() const { return take_; }

    // The server's streams, as `pactl` lists them in short: what a failed take
    // shows of where the program's sound went.
    std::string streams() const {
        std::string listed;
        for (const char* kind : {"sink-inputs", "source-outputs"}) {
            FILE* list = ::popen(("pactl --server=" + address_ + " list short " + kind + " 2>&1").c_str(), "r");
            if (list == nullptr) continue;
            char line[512];
            listed += std::string(kind) + ":\n";
            while (std::fgets(line, sizeof line, list) != nullptr) listed += line;
            ::pclose(list);
        }
        return listed;
    }

    // The application name of each client that plays into a sink, by its process
    // id, as the server lists them.
    std::map<std::string, std::string> players() const {
        std::map<std::string, std::string> found;
        FILE* list = ::popen(("pactl --server=" + address_ + " list sink-inputs 2>/dev/null").c_str(), "r");
        if (list == nullptr) return found;
        std::string name;
        char line[1024];
        while (std::fgets(line, sizeof line, list) != nullptr) {
            const std::string text = line;
            const size_t open = text.find('"'), close = text.rfind('"');
            const std::string value = open < close ? text.substr(open + 1, close - open - 1) : "";
            if (text.find("application.name = ") != std::string::npos) name = value;
            if (text.find("application.process.id = ") != std::string::npos) found[value] = name;
        }
        ::pclose(list);
        return found;
    }

private:
    std::string address_;
    std::vector<std::unique_ptr<pa_simple, void (*)(pa_simple*)>> listeners_;
    std::array<std::vector<float>, 2> take_{std::vector<float>(kRecordFrames), std::vector<float>(kRecordFrames)};
};

}  // namespace testsupport
