// Runs a fake Cast receiver on 127.0.0.1 for manual checks of the player: prints its port, then
// serves until interrupted. Options: --refuse-launch, --fail-load, --duration <seconds>.

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cast/testing/FakeReceiver.h"

int main(int argc, char** argv) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Tavro::Cast::Testing::FakeReceiver receiver;
    receiver.SetDuration(600);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--refuse-launch") == 0) {
            receiver.RefuseLaunch(true);
        } else if (std::strcmp(argv[i], "--fail-load") == 0) {
            receiver.FailLoad(true);
        } else if (std::strcmp(argv[i], "--duration") == 0 && i + 1 < argc) {
            receiver.SetDuration(std::atof(argv[++i]));
        } else {
            std::cerr << "usage: " << argv[0] << " [--refuse-launch] [--fail-load] [--duration <seconds>]\n";
            return 2;
        }
    }
    std::cout << "Fake Cast receiver on 127.0.0.1 port " << receiver.Port() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
