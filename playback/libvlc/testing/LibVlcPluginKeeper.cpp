// Linked into every test program that plays through libVLC, for LeakSanitizer runs.
//
// libVLC unloads its plugins when its last instance is released, at the end of the program. Memory
// that a plugin (or a library it pulled in) keeps in its static data would then look leaked, with
// no module to name. One instance that is never released keeps the plugins loaded until the leak
// check; it stays reachable, so it is not reported itself, while anything the engine failed to
// release still is. Leaks of libraries outside the project go into testing/lsan-suppressions.txt.
#include <vlc/vlc.h>

namespace {
const char* const kQuietArguments[] = {"--quiet"};
}  // namespace

// External and writable, so that it stays in memory where the leak check finds it.
libvlc_instance_t* tavroLibVlcPluginKeeper = libvlc_new(1, kQuietArguments);
