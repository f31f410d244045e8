// Ctrl-C (SIGINT) while one program is judged: the first one asks the
// judging to end where it is, so that the runs under way end, no further
// instance is taken and the summary of what was judged is printed; a
// second one ends the judge at once, as SIGINT does by default.
#pragma once

// The exit status of a judging that was interrupted: 128 + SIGINT, as a
// shell reports a program that SIGINT ended.
constexpr int interrupted_status = 130;

// From here on SIGINT sets interrupted() (and says so on standard error).
void catch_interrupt();

// Whether SIGINT came since catch_interrupt().
bool interrupted();
