// The keeper of a sandbox: the judge's own program file, started in its
// place to start bwrap and to outlive it. bwrap asks for its death signal
// only once it runs, and its child waits for a word from it before it goes
// on: a bwrap ended in between leaves that child waiting for ever. The
// keeper is the subreaper of everything bwrap starts; when the judge ends
// (its death signal, SIGTERM, which the keeper takes) or bwrap does, it
// ends every process below it, waits for them all, and ends with bwrap's
// status.
#pragma once

// The word that starts the judge's program file as a keeper, before the
// command it keeps.
constexpr const char* internal_keeper = "--internal-sandbox-keeper";

// `argv` is the keeper's word, then the command and its arguments.
int keeper_main(int argc, char** argv);
