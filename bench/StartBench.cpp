// Start-up of the program: fresh processes on an empty home with the demonstration configuration,
// offscreen, timed from the spawn to the first screen the launcher opens. Prints the median of the
// runs, the median shares of the start-up steps, and the resident size after two idle seconds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "platform/Platform.h"
#include "platform/PlatformApplication.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityLifecycleCallbacks.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Intent.h"
#include "platform/os/Handler.h"

// POSIX leaves this declaration to the program; Spawn copies the parent's environment from it.
extern char** environ;

namespace {

using namespace Tavro;

// Reads the process's own VmRSS line, which the kernel gives in kB: "VmRSS:   51200 kB" yields
// 51200, since atol skips the blanks and stops at the unit. Returns -1 when there is no such line.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Reports the first screen after the launcher, then quits (or idles two seconds first).
class FirstScreen : public Platform::IActivityLifecycleCallbacks {
public:
    explicit FirstScreen(bool idle) : m_idle(idle) {}
    void OnActivityCreated(Platform::Activity& activity, const Platform::Bundle*) override {
        // The launcher is passed over, and m_done keeps later screens from being reported, which
        // matters in the idle run, where the program goes on for two more seconds.
        if (m_done || activity.GetComponentName() == App::LauncherActivity::ClassName) return;
        m_done = true;
        const auto t = App::MainApplication::LastStartupTimings();
        // Spawn and Field parse this line by its "ready " prefix and its name=value pairs, so a
        // change here must be matched there and in main.
        std::printf("ready %s libvlc=%lld registration=%lld provider=%lld language=%lld oncreate=%lld\n",
                    activity.GetComponentName().c_str(), static_cast<long long>(t.LibVlc.count()),
                    static_cast<long long>(t.Registration.count()), static_cast<long long>(t.Provider.count()),
                    static_cast<long long>(t.Language.count()), static_cast<long long>(t.Total.count()));
        // Stdout is a pipe here and therefore fully buffered. Without the flush the line would
        // reach the parent only later, and the parent's clock stops when it arrives.
        std::fflush(stdout);
        auto& platform = Platform::Platform::Current();
        // Quitting goes through the handler even with a delay of 0, so it does not happen inside
        // the creation callback.
        m_handler.PostDelayed(
            [this, &platform] {
                if (m_idle) std::printf("rss_kb=%ld\n", ResidentKilobytes());
                std::fflush(stdout);
                platform.Quit();
            },
            std::chrono::milliseconds(m_idle ? 2000 : 0));
    }

private:
    bool m_idle;
    bool m_done = false;
    Platform::Handler m_handler;
};

// The child's side of a run: an ordinary start of the program with a FirstScreen attached. The
// callbacks are registered before the launcher is started, so the first screen cannot be missed.
int RunChild(int argc, char** argv, bool idle) {
    Platform::PlatformApplication qt(argc, argv);
    Platform::PlatformOptions options;
    // An empty activity stack is not to end the loop; the end comes from the Quit call in
    // FirstScreen.
    options.QuitWhenStackEmpty = false;
    Platform::Platform platform(options);
    App::MainApplication::RegisterActivities();
    auto application = std::make_shared<App::MainApplication>();
    application->RegisterActivityLifecycleCallbacks(std::make_shared<FirstScreen>(idle));
    platform.SetApplication(application);
    Platform::Intent launch(nullptr, App::LauncherActivity::ClassName);
    launch.SetAction(Platform::Intent::ActionMain);
    platform.Activities().StartActivity(platform.GetApplication(), launch);
    return platform.Exec();
}

// What the parent learned from one child. An empty line means no screen was reported, and rss
// stays -1 unless the child ran in idle mode.
struct Run {
    double millis = 0;
    std::string line;
    long rss = -1;
};

// Runs one child from spawn to exit: prepares a new home and environment, starts the program with
// its stdout on a pipe, reads the pipe to its end, then reaps the child and deletes the home.
// Throws if the home, the pipe or the process cannot be made.
Run Spawn(const std::string& self, bool idle) {
    char home[] = "/tmp/tavro-bench-home-XXXXXX";
    if (!mkdtemp(home)) throw std::runtime_error("no temporary home");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // Drops an inherited home (11 is the length of "TAVRO_HOME="), so the new one added below
        // is the only entry of that name.
        if (std::strncmp(*e, "TAVRO_HOME=", 11) != 0) env.emplace_back(*e);
    }
    env.push_back(std::string("TAVRO_HOME=") + home);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("TAVRO_ASSETS_DIR=" TAVRO_SOURCE_DIR "/assets");
    env.push_back("TAVRO_PROP_TAVRO_DEMO_SOURCE=1");
    env.push_back("TAVRO_DEMO_MEDIA=" TAVRO_BINARY_DIR "/demo-media");
    std::vector<char*> envp;
    // The pointers lead into the strings of env, so env must be complete by now; a later push_back
    // could move the strings and leave the pointers dangling.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string mode = idle ? "--child-idle" : "--child";
    std::vector<char*> args = {const_cast<char*>(self.c_str()), mode.data(), nullptr};

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end becomes the child's stdout, and the child's copy of the read end is closed.
    // Its stderr is discarded, so only stdout reaches the parser.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Taken after the home and environment are ready, so their preparation is not counted, while
    // process creation and library loading are.
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, args.data(), envp.data()) != 0) {
        throw std::runtime_error("spawn failed");
    }
    // The parent must give up its own write end, or fgets below would never see the end of the
    // pipe after the child exits.
    close(out[1]);
    Run run;
    FILE* child = fdopen(out[0], "r");
    char buffer[512];
    // Reads on after the ready line until the child closes its output, so the rss line of an idle
    // run is still received.
    while (std::fgets(buffer, sizeof buffer, child)) {
        std::string line(buffer);
        if (line.rfind("ready ", 0) == 0) {
            // The time is fixed on arrival of the line, by the same parent clock that gave the
            // start.
            run.millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            run.line = line;
        } else if (line.rfind("rss_kb=", 0) == 0) {
            run.rss = std::atol(line.c_str() + 7);
        }
    }
    std::fclose(child);
    int status = 0;
    // Reaps the child before its home is removed, so it is no longer writing there.
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    std::string cleanup = std::string("rm -rf ") + home;
    if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", home);
    return run;
}

// Returns the number after the first "name=" in the line, so "libvlc=1200" gives 1200 for
// "libvlc". A missing name gives 0.
long long Field(const std::string& line, const std::string& name) {
    const auto at = line.find(name + "=");
    return at == std::string::npos ? 0 : std::atoll(line.c_str() + at + name.size() + 1);
}

// Takes the upper middle value without averaging: 15 values give the eighth smallest, and 1, 2, 3,
// 4 give 3. An empty list gives zero.
template <class T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? T{} : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The child modes must be checked before the run count is read. Otherwise atoi would turn
    // "--child" into 0, max would raise it to 1, and each child would spawn another.
    if (argc > 1 && std::string(argv[1]) == "--child") return RunChild(argc, argv, false);
    if (argc > 1 && std::string(argv[1]) == "--child-idle") return RunChild(argc, argv, true);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string self = "/proc/self/exe";
    char path[4096];
    // readlink adds no terminator, so one byte of the buffer is held back for it.
    const auto length = readlink(self.c_str(), path, sizeof path - 1);
    if (length <= 0) return 1;
    path[length] = '\0';

    std::vector<double> totals;
    std::vector<long long> libvlc, registration, provider, language, oncreate;
    std::string screen;
    for (int i = 0; i < runs; ++i) {
        const auto run = Spawn(path, false);
        if (run.line.empty()) {
            std::fprintf(stderr, "run %d reached no screen\n", i);
            return 1;
        }
        totals.push_back(run.millis);
        libvlc.push_back(Field(run.line, "libvlc"));
        registration.push_back(Field(run.line, "registration"));
        provider.push_back(Field(run.line, "provider"));
        language.push_back(Field(run.line, "language"));
        oncreate.push_back(Field(run.line, "oncreate"));
        // Cuts out the word after "ready ", which is six characters long: in "ready Main libvlc=5"
        // the next blank is at 10, so four characters are taken.
        screen = run.line.substr(6, run.line.find(' ', 6) - 6);
    }
    // One extra run, used only for the resident size; its start time does not enter the medians.
    const auto idle = Spawn(path, true);
    std::printf("start to first screen (%s), median of %d fresh processes: %.1f ms (min %.1f, max %.1f)\n",
                screen.c_str(), runs, Median(totals), *std::min_element(totals.begin(), totals.end()),
                *std::max_element(totals.begin(), totals.end()));
    // Dividing by 1000 turns the reported counts into milliseconds, so a median of 2500 prints as
    // 2.50 ms.
    std::printf("median step times: libVLC %.2f ms, registration %.2f ms, provider %.2f ms, language read %.2f ms, "
                "whole OnCreate %.2f ms\n",
                Median(libvlc) / 1000.0, Median(registration) / 1000.0, Median(provider) / 1000.0,
                Median(language) / 1000.0, Median(oncreate) / 1000.0);
    std::printf("resident size after 2 s idle: %.1f MiB\n", idle.rss / 1024.0);
    return 0;
}
