#include "cli/interrupt.h"

#include "platform/files.h"

#include <csignal>
#include <cstring>

namespace cli {

namespace {

constexpr int MOST_TEMPORARIES = 2;
constexpr int LONGEST_PATH = 4096;

volatile std::sig_atomic_t graceful = 0;
volatile std::sig_atomic_t noted = 0;
// A slot's path is written before its flag is set, and the flag cleared
// before the path is reused, so the handler never reads a path half-written.
char temporaries[MOST_TEMPORARIES][LONGEST_PATH];
volatile std::sig_atomic_t in_use[MOST_TEMPORARIES];

extern "C" void on_signal(int signal_number)
{
    if (graceful && !noted) {
        noted = signal_number;
        std::signal(signal_number, on_signal);  // Windows resets the handler on delivery
        return;
    }
    for (int i = 0; i < MOST_TEMPORARIES; ++i)
        if (in_use[i]) remove_file_in_signal_handler(temporaries[i]);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

void install_interrupt_handlers()
{
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
}

void stop_gracefully(bool on) { graceful = on; }

int interruption() { return noted; }

void register_temporary(const char *path)
{
    if (std::strlen(path) >= LONGEST_PATH) return;
    for (int i = 0; i < MOST_TEMPORARIES; ++i)
        if (!in_use[i]) {
            std::strcpy(temporaries[i], path);
            in_use[i] = 1;
            return;
        }
}

void unregister_temporary(const char *path)
{
    for (int i = 0; i < MOST_TEMPORARIES; ++i)
        if (in_use[i] && std::strcmp(temporaries[i], path) == 0) in_use[i] = 0;
}

}  // namespace cli
