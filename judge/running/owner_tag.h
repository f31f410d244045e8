// The names of what a judge process makes in places that other judges
// share (the machine's /tmp, the control-group tree): each carries its
// maker's process namespace and process number, so that a judge that
// finds one can tell whether its maker has ended. Only the names of its
// own namespace are its to judge: a number means nothing in another.
#pragma once

#include <string>

// "NAMESPACE-PID" of this process.
std::string owner_tag();

// Whether `name` is `prefix`, an owner tag of this namespace and '-', and
// the process of that tag has ended.
bool made_by_ended_process(const char* name, const std::string& prefix);
