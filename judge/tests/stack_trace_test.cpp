// The exception that ended a run, read from Python's and Java's stack
// traces as they stand on standard error; nothing from other text.
#include <gtest/gtest.h>

#include "analysis/stack_trace.h"

// Feeds a table of captured error texts to uncaught_exception and compares each result exactly,
// then checks the size bound on one oversized message. The expected text is the last exception's
// own line, followed in parentheses by the place it came from. For Python that is the innermost
// frame with the folders dropped from its path; in the Java row it is the first frame that does
// not lie in java.base.
TEST(StackTrace, TheExceptionAndWhereItWasRaised) {
  const struct {
    const char* err;
    // Empty where there is nothing to report: ordinary program output, a traceback cut off before
    // its exception line, or no text at all. A Java trace without frames keeps its message and
    // gets no parentheses.
    const char* exception;
  } rows[] = {
      {"Traceback (most recent call last):\n"
       "  File \"/program/crash.py\", line 6, in <module>\n"
       "    print(parse(data.splitlines()[0]))\n"
       "  File \"/program/crash.py\", line 4, in parse\n"
       "    return int(line.split('=')[1])\n"
       "           ^^^^^^^^^^^^^^^^^^^^^^^\n"
       "ValueError: invalid literal for int() with base 10: '[1]'\n",
       "ValueError: invalid literal for int() with base 10: '[1]' (crash.py, line 4, in parse)"},
      // A second exception while handling the first: the last one.
      {"Traceback (most recent call last):\n  File \"a.py\", line 2, in <module>\nKeyError: 'A'\n\n"
       "During handling of the above exception, another exception occurred:\n\n"
       "Traceback (most recent call last):\n  File \"/p/a.py\", line 5, in <module>\n"
       "    fail()\nSystemExit: 1\n",
       "SystemExit: 1 (a.py, line 5, in <module>)"},
      {"  File \"/program/x.py\", line 3\n    if then\n       ^\nSyntaxError: invalid syntax\n",
       "SyntaxError: invalid syntax (x.py, line 3)"},
      {"Exception in thread \"main\" java.lang.NumberFormatException: For input string: \"x\"\n"
       "\tat "
       "java.base/java.lang.NumberFormatException.forInputString(NumberFormatException.java:67)\n"
       "\tat java.base/java.lang.Integer.parseInt(Integer.java:668)\n"
       "\tat Main.parse(Main.java:12)\n\tat Main.main(Main.java:30)\n",
       "java.lang.NumberFormatException: For input string: \"x\" (at Main.parse(Main.java:12))"},
      {"Exception in thread \"main\" java.lang.ArrayIndexOutOfBoundsException: 3\n",
       "java.lang.ArrayIndexOutOfBoundsException: 3"},
      {"Error: Chybny vstup!\n", ""},
      {"Traceback (most recent call last):\n  File \"x.py\", line 1\n", ""},  // cut short
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(uncaught_exception(r.err), r.exception) << r.err;
  // Only the size is checked, and the trace has no frame that could add a place.
  EXPECT_LE(uncaught_exception(
                "Traceback (most recent call last):\nValueError: " + std::string(1000, 'x') + "\n")
                .size(),
            exception_text_bytes + 3);
}
