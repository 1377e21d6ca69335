#pragma once

// The terminal on stdin, owned here from the first read to the last byte: every path that sets
// it, drops what was typed at it or hands it back goes through these functions.
//
// States, and what moves the terminal between them:
//
//   as found --begin_key_session--> key mode --end_key_session--> as found
//   key mode --hand_back_while_stopped (a stop at the hold)--> handed back (as found, for the
//   shell) handed back --take_key_mode_again (continued, or the stop discarded)--> key mode any
//   --restore_for_the_end (an ending signal or key)--> as found, nothing typed left
//
// Data: whether stdin is a terminal (looked at on first use); the settings as found and those of
// key mode (written only by begin_key_session, with every caught signal held off); and two flags
// of type sig_atomic_t, whether a key-mode session is under way and whether a stop has handed the
// terminal back.
//
// Async-signal-safe, for the handlers while the scores are read: stdin_is_terminal,
// may_set_terminal, flush_unread_input, restore_for_the_end. The others only in plain code: at the
// hold, signals are acted on after the wait that they interrupted.

// Whether stdin is a terminal; looked at once.
bool stdin_is_terminal();

// Whether we may change the terminal on stdin: yes when we are in its foreground process group,
// and when it is not our controlling terminal at all, where no job control applies.
bool may_set_terminal();

// Whether our process group is the foreground one of the terminal on stdin, its controlling one.
bool in_terminal_foreground();

// Throws away what was typed and not yet read (tcflush), when we may.
void flush_unread_input();

// Saves the settings and takes key mode: one key at a time, no echo, no signal keys, no flow
// control and no suspend character, and bracketed paste on with `paste_switches`. What was typed
// before is dropped. False when we may not, or the terminal refused.
bool begin_key_session(bool paste_switches);

// Hands the terminal back exactly as found, dropping what is unread, and ends the session.
void end_key_session();

// A stop hands the terminal back for the shell while we are stopped.
void hand_back_while_stopped();

// After a stop, or a shell that set its own modes: key mode again, when the session is under
// way, we may, and the terminal is out of key mode. True when it was taken again.
bool take_key_mode_again();

// The signal that byte `c` raised as the terminal was found (its VINTR or VQUIT with ISIG), else
// 0: key mode reads them as bytes.
int signal_of_key(unsigned char c);

// Before a signal ends us: the terminal as found, with nothing typed left over.
void restore_for_the_end();
