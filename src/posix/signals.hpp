#pragma once

#include <csignal>

// The signals that a terminal in our hands must hear of. Not for use in a handler.

// From the first read: a signal that ends us drops what was typed at the terminal first.
void catch_ending_signals();

// For a key-mode session: stops hand the terminal back and continues take key mode again. Every
// caught signal is held off from here on, but while waiting for input.
void hold_off_signals();

// The mask to wait with: the one from before hold_off_signals, or null when nothing is held off.
const sigset_t* signals_while_waiting();

// Whether a continue took key mode again since the last call.
bool continued_since_asked();
