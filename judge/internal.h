// The words that start the judge's own program file in one of its internal
// modes (the runner, the reference server) instead of as the judge.
#pragma once

constexpr const char* internal_runner = "--internal-runner";
constexpr const char* internal_reference = "--internal-reference-server";
