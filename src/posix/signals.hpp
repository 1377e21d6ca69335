#pragma once

#include <csignal>

// The signals that a terminal in our hands must hear of, and the one wait for stdin that they
// land in. Not for use in a handler.

// From the first read: a signal that ends us drops what was typed at the terminal first, and a
// stop drops it and stops.
void catch_while_reading();

// For the hold: every caught signal is held off from here on but while waiting for input, and a
// handler only notes that it came, for next_arrived to hand on.
void defer_signals_to_waits();

enum class wait_result { readable, timed_out, signalled, failed };

// Waits until stdin can be read (or has hung up), at most `ms` milliseconds, -1 for no limit. At
// the hold the held-off signals land only here, so none slips between a check and the wait:
// `signalled` when some came, which next_arrived then names.
wait_result wait_for_stdin(int ms);

// The next signal that came at the hold and is not yet handed on, 0 when none: endings first,
// then stops, then SIGCONT.
int next_arrived();

enum class signal_kind { ending, stopping, continuing };
signal_kind kind_of_signal(int signal_number);

// Ends us by the signal's default action, with the terminal given back first; with
// `whole_group`, for every process of our group, as the terminal's own keys do. Where whoever
// started us ignored or blocked it, it stays so, and this returns: the rest of the group still
// gets it, and it stays pending here where it was blocked.
void end_by_signal(int signal_number, bool whole_group = false);

// Hands the terminal back and stops by the signal's default action; true once continued. False
// where no stop came: the kernel discarded it (an orphaned group, whose shell is gone), or whoever
// started us ignored or blocked the signal.
bool stop_by_signal(int signal_number);
