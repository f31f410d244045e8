// The uncaught exception that ended a run, as the run's standard error
// shows it: Python's traceback ("Traceback (most recent call last):", the
// frames, then "ValueError: ...") or Java's ("Exception in thread "main"
// java.lang.NumberFormatException: ...", then the "at" lines). The
// exception and its message with the place it was raised: the innermost
// frame for Python, the first "at" line for Java.
#pragma once

#include <string>

// The most bytes of the exception's text that it keeps.
constexpr size_t exception_text_bytes = 200;

// "ValueError: invalid literal for int() with base 10: '' (crash.py,
// line 4, in parse)", or "" when `err` ends with no stack trace.
std::string uncaught_exception(const std::string& err);
