// Advice for a program that the command line names and that cannot run
// for a reason the judge knows, with the command that works: a bare name
// that is no program on PATH but a file here (./NAME); a script without
// its run bit (through its interpreter, or chmod +x); an interpreter that
// the sealed runs do not see, such as a pyenv shim or a "#!" line naming
// one (the system's own interpreter, or --bind of its folder).
#pragma once

#include <string>

#include "options.h"

// "" when none of these applies, else "; " and the advice. `why` is the
// message of the failure.
std::string program_hint(const options_t& o, const std::string& why);
