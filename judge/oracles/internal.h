// The word that starts the judge's own program file as the reference
// server (reference.h) instead of as the judge.
#pragma once

constexpr const char* internal_reference = "--internal-reference-server";
