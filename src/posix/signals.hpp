#pragma once

#include <csignal>

// The signals that a terminal in our hands must hear of. Not for use in a handler.

// From the first read: a signal that ends us drops what was typed at the terminal first, and a
// stop drops it and stops.
void catch_while_reading();

// For the hold: every caught signal is held off from here on but while waiting for input, and a
// handler only notes that it came; act_on_arrived_signals does the rest.
void defer_signals_to_waits();

// The mask to wait with: the one from before defer_signals_to_waits, or null when nothing is
// deferred.
const sigset_t* signals_while_waiting();

// After a wait that a signal interrupted: an ending signal gives the terminal back and ends us by
// its default action; a stop gives it back, stops, and takes key mode again once continued (at
// once when the kernel discarded the stop); a continue takes key mode again. True when a continue
// took key mode again.
bool act_on_arrived_signals();

// Gives the terminal back and ends us by `signal_number`, unless whoever started us ignored it.
void end_by_signal(int signal_number);

// For the interrupt or quit key read in key mode, as the terminal would have taken it: the
// signal for the terminal's whole foreground process group when we are in it, else for us. We end
// by it, with the terminal given back, unless whoever started us ignored or blocked it: then it
// stays so, and this returns.
void signal_by_key(int signal_number);

// In the background at the hold, as any reader of the terminal: gives the terminal back and stops
// by SIGTTIN; true once continued. False where no stop can come, as a reader would fail there:
// SIGTTIN ignored or blocked by whoever started us, or the stop discarded by the kernel in an
// orphaned group, whose shell is gone.
bool stop_for_terminal_input();
