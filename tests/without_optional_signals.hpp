// Pre-included after <signal.h>, so that the POSIX layer is built as where these signals do not
// exist (macOS has no SIGPOLL by default and no realtime signals).
#undef SIGPOLL
#undef SIGRTMIN
#undef SIGRTMAX
#undef SIGSTKFLT
#undef SIGPWR
