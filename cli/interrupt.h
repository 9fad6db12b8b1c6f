// Ctrl+C (SIGINT) and SIGTERM during a command. A long run of designs asks
// to be stopped gracefully: the first signal is noted, the run stops between
// designs and keeps what it finished. Otherwise, and at a second signal, the
// program ends at once as the signal would end it, but first removes the
// temporary files of outputs not yet complete, so that no half-written file
// is left behind.
#pragma once

namespace cli {

void install_interrupt_handlers();

// While on, the first signal is only noted.
void stop_gracefully(bool on);

// The signal noted, or 0.
int interruption();

// Temporary files to remove if a signal ends the program. At most two are
// registered at a time (the command's output and its plot).
void register_temporary(const char *path);
void unregister_temporary(const char *path);

}  // namespace cli
