// The built program, end to end: standard input, program name and arguments
// in; standard output, standard error and exit status compared exactly.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Compared as the whole of standard error, newline included, so an extra diagnostic next to the
// message fails a case just as a missing message does.
const char kError[] = "Error: Chybny vstup!\n";

struct solution_case {
  const char* input;
  const char* output;  // nullptr: unacceptable input (status 100)
};

// Stops right after the third definition line, without the blank line that ends the definitions,
// so that a case can supply its own separator. A line of blanks and tabs serves as well as an
// empty one, while a second empty line already belongs to the expression and is rejected.
const char kDefs[] =
    "A=[1 2; 3 4]\n"
    "B=[5 6; 7 8]\n"
    "C=[1 0; 0 -1]\n";

// The added newline is the empty line between the definitions and the expression.
std::string with_defs(const char* expr) { return std::string(kDefs) + "\n" + expr; }

// n numbers separated by blanks.
std::string repeat_numbers(int n) {
  // The values follow from the index alone, so each run sees the same text. For n = 30000 they go
  // from -5000 to 1104963, and from index 2838 on they have at least six digits, which makes the
  // string longer than 190,000 bytes. The last number is followed by a blank too.
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(i * 37 - 5000) + " ";
  return s;
}

// The table pins the language down by pairs that differ in one detail. A line break may stand
// before an operator but not after it; the first of two definitions of a name wins; a newline
// inside brackets separates numbers without starting a row. A+B*C gives [6 -4; 10 -4], where plain
// left-to-right evaluation would give [6 -8; 10 -12].
TEST(Program, SolutionCases) {
  const struct {
    // A std::string and not a C string, because two cases contain a zero byte and pass their
    // length explicitly. Cut at that byte, "A=[1]\n\nA\0" would turn into an acceptable input and
    // the case would test nothing.
    std::string input;
    // nullptr marks an input that must be rejected. Among the accepted results, 65536*65536 is
    // 2^32 and wraps to 0, and 4294967298 is 2^32 + 2 and reads as 2. The twenty-digit numbers
    // give -1 and 0, the low 32 bits of the largest and the smallest 64-bit integer, so they are
    // clamped before they are cut and not reduced digit by digit.
    const char* output;
  } cases[] = {
      {"A=[1 2; 3 4]\nB=[5 6; 7 8]\n\nA*B - A\n", "[18 20; 40 46]\n"},
      {with_defs("A"), "[1 2; 3 4]\n"},
      {with_defs("A\n+B"), "[6 8; 10 12]\n"},
      {with_defs("A+\nB"), nullptr},
      {with_defs(" \tA \t+\t B\t*C  \n\n\t \n"), "[6 -4; 10 -4]\n"},
      {with_defs("A+B*C"), "[6 -4; 10 -4]\n"},
      {with_defs("A-B-C"), "[-5 -4; -4 -3]\n"},
      {with_defs("A-B*C"), "[-4 8; -4 12]\n"},
      {with_defs("A*B*C+C*C-A"), "[19 -24; 40 -53]\n"},
      {with_defs("A\n\n\t+ \tB"), "[6 8; 10 12]\n"},
      {with_defs("A\n\n\t+\n B"), nullptr},
      {std::string(kDefs) + " \t \n" + "A", "[1 2; 3 4]\n"},
      {std::string(kDefs) + "\n\nA", nullptr},
      {std::string(kDefs) + "\n", nullptr},
      {std::string(kDefs) + "\n  \n", nullptr},
      {with_defs("-A"), nullptr},
      {with_defs("+A"), nullptr},
      {with_defs("A--B"), nullptr},
      {with_defs("A**B"), nullptr},
      {with_defs("AB"), nullptr},
      {with_defs("a"), nullptr},
      {with_defs("A*2"), nullptr},
      {with_defs("(A)"), nullptr},
      {with_defs("A+D"), nullptr},
      {with_defs("A\nB"), nullptr},
      {with_defs("A\r\n"), nullptr},
      {with_defs("A+"), nullptr},
      {with_defs("A+ \n"), nullptr},
      {with_defs("A=B"), nullptr},
      {"", nullptr},
      {"\n", nullptr},
      {"\nA", nullptr},
      {"A=[1]\n", nullptr},
      {"A=[1]\nA", nullptr},
      {"A=[1]\r\n\nA", nullptr},
      {" \tA=[1 2 3]\n\nA", "[1 2 3]\n"},
      {"A=[1; 2; 3]\n\nA", "[1; 2; 3]\n"},
      {"A=[-7]\n\nA", "[-7]\n"},
      {"Z=[1 2\n3 4]\n\nZ", "[1 2 3 4]\n"},
      {"A=[1 2\n;3 4]\n\nA", "[1 2; 3 4]\n"},
      {"A=[1 2 3; 4 5 6]\nB=[1 2; 3 4; 5 6]\n\nA*B", "[22 28; 49 64]\n"},
      {"A=[1 2 3; 4 5 6]\nB=[1 2; 3 4; 5 6]\n\nB*A", "[9 12 15; 19 26 33; 29 40 51]\n"},
      {"A=[1 2 3; 4 5 6]\nB=[1 2; 3 4; 5 6]\n\nA+B", nullptr},
      {"A=[1 2 3; 4 5 6]\nB=[1 2; 3 4; 5 6]\n\nA*A", nullptr},
      {"A=[1 2]\nB=[1 2 3; 4 5 6]\nC=[1; 1; 1]\n\nA*B*C", "[36]\n"},
      {"A=[2147483647]\nB=[1]\n\nA+B", "[-2147483648]\n"},
      {"A=[65536]\n\nA*A", "[0]\n"},
      {"A=[0]\nB=[-2147483648]\n\nA-B", "[-2147483648]\n"},
      {"E=[]\n\nE", "[]\n"},
      {"E=[]\n\nE+E", "[]\n"},
      {"E=[;;]\n\nE-E", "[]\n"},
      {"E=[ ]\n\nE*E", "[]\n"},
      {"E=[]\nA=[1]\n\nE*A", nullptr},
      {"E=[]\nA=[1]\n\nA*E", nullptr},
      {"E=[]\nA=[1]\n\nE+A", nullptr},
      {"A=[1]\nA=[2]\n\nA", "[1]\n"},
      {"A=[1 2]\nB=[1]\n\nA+B+A*B", nullptr},
      {"A=[1 2]\nB=[1]\n\nA+B\nx", nullptr},
      {"A=[1 2 -]\n\nA", "[1 2]\n"},
      {"A=[1 -x]\n\nA", nullptr},
      {"A=[+7 -3 007]\n\nA", "[7 -3 7]\n"},
      {"A=[99999999999999999999 -99999999999999999999 4294967298]\n\nA", "[-1 0 2]\n"},
      {std::string("A=[1]\n\nA\0", 9), nullptr},
      {std::string("A=[1\0 2]\n\nA", 11), nullptr},
      {"\x80=[1]\n\n\x80", nullptr},
  };
  for (const auto& c : cases) {
    run_result r = run_solution(c.input);
    // For a rejected input the expected output is empty, so a partial result written before the
    // error was found also fails the case.
    EXPECT_EQ(r.out, c.output ? c.output : "") << c.input;
    EXPECT_EQ(r.err, c.output ? "" : kError) << c.input;
    EXPECT_EQ(r.status, c.output ? 0 : 100) << c.input;
  }
}

// The text is spelled out again here instead of being shared with the program, so a change to
// print_help needs the same change here. The program name must appear exactly as it was passed in
// argv[0], directories included.
std::string help_text(const std::string& program) {
  const std::string id = "$Id: tamrilo8-hw12k-genref 793 2022-02-12 11:43:31Z rk $";
  return "Generator and reference solution of the HW12k\n" + id + "\nUsage:\n" + program +
         " [-generate] [-h]\n"
         "Generator is enabled by -generate argument and produce a random instance of the HW12k\n"
         "Generator is also invoked if the program binary contains \"gener\" string, e.g., using "
         "symbolic link such as generate\n"
         "Otherwise a reference solution expects the input and produces the output as it is "
         "required in the assigment of the 12k\n"
         "-h prints this help message\n"
         "\nIn a case of any troubles report them to the teachers together with the '" +
         id + "'\n";
}

// Goes to standard error, which leaves standard output with nothing but the instance, ready to be
// piped into the solution mode.
const char kBanner[] = "Generate a random instance for HW12k\n";

// An instance: definition lines, one empty line, an expression line.
bool looks_like_instance(const std::string& s) {
  // The first empty line ends the definitions. In "B=[-50]\nC=[-50]\n\nB*C*B\n" it is found at 15,
  // the expression starts at 17, and the next newline, at 22, is the last of the 23 bytes.
  size_t blank = s.find("\n\n");
  // The size test comes first because back() and compare() need a string that is long enough; it
  // also demands at least one character of expression before the final newline. Only the start of
  // the first definition is checked, not the matrices.
  return blank != std::string::npos && s.size() > blank + 3 && s.back() == '\n' &&
         s.find('\n', blank + 2) == s.size() - 1 && s.compare(1, 2, "=[") == 0;
}

// Help wins over generating wherever -h stands. The name is searched for "gener" as a whole path,
// so a directory such as /opt/generators is enough, but the search is case-sensitive. Arguments
// must match exactly: "-gen", "--generate" and "-h " with a trailing blank are ignored and leave
// the solution mode.
TEST(Program, ModeSelection) {
  const std::string prog = program_path();
  // Acceptable input is supplied in each mode, so a run that wrongly falls through to solving
  // shows up as [2 4] on standard output.
  const std::string input = "A=[1 2]\n\nA+A";
  const struct {
    std::string argv0;
    std::vector<std::string> args;
    const char* mode;  // "help", "generate" or "solve"
  } cases[] = {
      {prog, {"-h"}, "help"},
      {"./some/dir/name-as-typed", {"-h"}, "help"},
      {prog, {"-h", "-generate"}, "help"},
      {prog, {"-generate", "-h"}, "help"},
      {"generate", {"-h"}, "help"},
      {prog, {"x", "-h", "", "-h"}, "help"},
      {prog, {"-generate"}, "generate"},
      {prog, {"-generate", "-generate", "foo"}, "generate"},
      {"generate", {}, "generate"},
      {"regenerate", {"-generate"}, "generate"},
      {"./generator", {}, "generate"},
      {"/opt/generators/prog", {}, "generate"},
      {prog, {}, "solve"},
      {prog, {"-x", "foo"}, "solve"},
      {prog, {"-gen", "--generate", "-help", "--help", "-H", "", "-h "}, "solve"},
      {"Generate", {}, "solve"},
      {"/opt/GENERATE/prog", {}, "solve"},
  };
  for (const auto& c : cases) {
    run_result r = run_program(prog, c.argv0, c.args, input);
    std::string what = c.argv0 + " " + (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.status, 0) << what;
    if (std::string(c.mode) == "help") {
      EXPECT_EQ(r.err, help_text(c.argv0)) << what;
      EXPECT_EQ(r.out, "") << what;
    } else if (std::string(c.mode) == "generate") {
      EXPECT_EQ(r.err, kBanner) << what;
      EXPECT_TRUE(looks_like_instance(r.out)) << what << "\n" << r.out;
    } else {
      EXPECT_EQ(r.err, "") << what;
      EXPECT_EQ(r.out, "[2 4]\n") << what;
    }
  }
}

TEST(Program, GeneratorThroughASymbolicLink) {
  // An array and not a pointer to a literal, since mkdtemp overwrites the six X characters in
  // place.
  char dir[] = "/tmp/genref-link-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The link's name contains "gener", whereas the "genref" of the program's usual name does not,
  // so the name alone must switch the mode.
  std::string link = std::string(dir) + "/tamrilo8-hw12k-generate";
  ASSERT_EQ(symlink(program_path().c_str(), link.c_str()), 0);
  run_result r = run_program(link, link, {}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kBanner);
  EXPECT_TRUE(looks_like_instance(r.out)) << r.out;
  // The instance is read back by the solution mode.
  run_result back = run_solution(r.out);
  // The instance is random, so its result is not predicted; the run just has to end in one of the
  // two regular statuses.
  EXPECT_TRUE(back.status == 0 || back.status == 100);
  // The link goes first, as rmdir removes only an empty directory.
  unlink(link.c_str());
  rmdir(dir);
}

// A failing read has to behave like an empty input, which is rejected with status 100, and must
// not add a message of its own.
TEST(Program, StandardInputClosedOrADirectoryIsTheEndOfInput) {
  for (stdin_mode mode : {stdin_mode::closed, stdin_mode::directory}) {
    run_result r = run_program(program_path(), program_path(), {}, "", mode);
    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(r.err, kError);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Program, OutputThatCannotBeWrittenIsNotSuccess) {
  const char kWriteFail[] = "ERROR: write fail: standard output\n";
  // Writes to /dev/full fail with "no space left". The expression itself is solved, so the 74
  // shows that finish() replaces the status 0 of solve() when the bytes do not get out.
  run_result r =
      run_program(program_path(), program_path(), {}, "A=[1]\n\nA", stdin_mode::text, "/dev/full");
  EXPECT_EQ(r.status, 74);
  EXPECT_EQ(r.err, kWriteFail);
  r = run_program(program_path(), program_path(), {"-generate"}, "", stdin_mode::text, "/dev/full");
  EXPECT_EQ(r.status, 74);
  // The banner is written before the instance is drawn, so it precedes the write error.
  EXPECT_EQ(r.err, std::string(kBanner) + kWriteFail);
  // Unacceptable input writes nothing, so its status stays 100.
  r = run_program(program_path(), program_path(), {}, "A", stdin_mode::text, "/dev/full");
  EXPECT_EQ(r.status, 100);
  EXPECT_EQ(r.err, kError);
}

// `{ program; cat; } < file`: the program leaves the file's offset just
// after the last byte its reading consumed, as a plain reading with the C
// library's buffered input does when it exits; on a pipe nothing can be
// given back, and nothing else changes.
TEST(Program, LeavesTheRestOfStandardInputUnread) {
  const std::string numbers = repeat_numbers(30000);  // larger than the read buffer
  // Each rest starts right behind the byte that decided the outcome: the stray character, the
  // undefined name B, or the factor whose size does not fit. With 30000 numbers in A, A*B
  // multiplies 1x30000 by 1x1 and is refused as soon as B is read. Accepted inputs are read to
  // their end and leave nothing.
  const struct {
    std::string input;
    int status;
    std::string rest;
  } cases[] = {
      {"A=[1]\n\nA)\nrest of the file\n", 100, "\nrest of the file\n"},
      {"A=[1]\n\nA\n", 0, ""},
      {"A=[1 x]\nmore\n", 100, "]\nmore\n"},
      {"A=[1 -x]\nmore\n", 100, "]\nmore\n"},
      {"A=[1 2]x\nmore\n", 100, "\nmore\n"},
      {"A=[1]\n\nB+A\n", 100, "+A\n"},
      {"A=[1 2", 100, ""},
      {"Ax" + std::string(200007, 'y'), 100, std::string(200007, 'y')},
      {"A=[" + numbers + "]\nB=[1]\n\nA*B\n\nrest", 100, "\n\nrest"},
      {"A=[" + numbers + "]\n\nA\n", 0, ""},
  };
  for (const auto& c : cases) {
    const rest_result got = run_then_rest(program_path(), c.input);
    EXPECT_EQ(got.status, c.status) << c.input.substr(0, 40);
    // EXPECT_TRUE with the two sizes, because EXPECT_EQ would print both strings, which can be
    // hundreds of thousands of bytes long.
    EXPECT_TRUE(got.rest == c.rest) << c.input.substr(0, 40) << ": rest of " << got.rest.size()
                                    << " bytes, not " << c.rest.size();
    // Running the plain reading over the same table checks the expected values themselves, not
    // just the program against them.
    if (program_runs_natively()) {
      const rest_result plain = run_then_rest(literal_program_path(), c.input);
      EXPECT_EQ(plain.status, c.status) << c.input.substr(0, 40);
      EXPECT_TRUE(plain.rest == c.rest) << "plain reading: " << c.input.substr(0, 40);
    }
  }
  const rest_result piped = run_then_rest(program_path(), "A=[1]\n\nA)\nrest\n", true);
  EXPECT_EQ(piped.status, 100);
  // Exhausted memory ends the run at the product, right after its factor
  // (not under sanitizers, whose runtime needs far more address space).
#if !defined(GENREF_SANITIZED)
  if (program_runs_natively()) {
    // A column of 20000 times a row of 20000 gives 400 million entries, 1.6 GB at four bytes each,
    // against a limit of 200 MiB. The factors are small, so they still load under the limit; in
    // the order B*A the product would be a single number.
    std::string column = "A=[1", row = "B=[1";
    for (int i = 1; i < 20000; ++i) column += ";1", row += " 1";
    const rest_result oom = run_then_rest(program_path(), column + "]\n" + row + "]\n\nA*B\nrest",
                                          false, size_t{200} << 20);
    EXPECT_EQ(oom.status, 255);
    EXPECT_TRUE(oom.rest == "\nrest") << "rest of " << oom.rest.size() << " bytes";
  }
#endif
}

}  // namespace

#ifdef GENREF_FAKE_LIBC
namespace {

// A file that cannot be opened reads as an empty string, so a missing log appears as a failed
// comparison.
std::string read_file(const std::string& path) {
  std::string s;
  if (FILE* f = fopen(path.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
  }
  return s;
}

// The program draws from the C library's rand() and seeds from
// clock_gettime, so scripting those two scripts the whole instance.
TEST(Program, GeneratorDrawsFromTheCLibrary) {
  // The process id keeps test processes that run at the same time from sharing a log.
  const std::string log = "/tmp/genref-fake-log-" + std::to_string(getpid());
  const struct {
    const char* rand_value;
    const char* instance;
    // Comparing the log as well as the instance catches a change in the seeding or in the number
    // of draws that happens to leave the instance the same.
    const char* log;
  } cases[] = {
      {"0", "B=[-50]\nC=[-50]\n\nB*C*B\n", "srand 987654321\nrand 38\n"},
      {"1", "A=[-49 -49; -49 -49]\nC=[-49 -49; -49 -49]\n\nA+C+C+C\n",
       "srand 987654321\nrand 46\n"},
  };
  for (const auto& c : cases) {
    // Set in the test's own environment for the child to inherit. The dynamic linker reads it at
    // program start, so the running test keeps its real C library; it is unset right after the run
    // so that later children do too.
    setenv("LD_PRELOAD", GENREF_FAKE_LIBC, 1);
    setenv("FAKE_RAND", c.rand_value, 1);
    setenv("FAKE_NSEC", "987654321", 1);
    setenv("FAKE_LOG", log.c_str(), 1);
    run_result r = run_program(program_path(), "generate", {}, "");
    unsetenv("LD_PRELOAD");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner);
    EXPECT_EQ(r.out, c.instance);
    EXPECT_EQ(read_file(log), c.log);
    // Removed after each run so that the next comparison cannot be met by an old log.
    unlink(log.c_str());
  }
  // An unreadable clock seeds with 0.
  setenv("LD_PRELOAD", GENREF_FAKE_LIBC, 1);
  // FAKE_RAND and FAKE_LOG are still set from the loop above. Its last case left the value 1,
  // which is why the expected log shows the same 46 draws as that case.
  setenv("FAKE_NSEC", "fail", 1);
  run_result failed_clock = run_program(program_path(), "generate", {}, "");
  unsetenv("LD_PRELOAD");
  EXPECT_EQ(failed_clock.status, 0);
  EXPECT_EQ(read_file(log), "srand 0\nrand 46\n");
  unlink(log.c_str());
  // Help and solution mode neither seed nor draw.
  for (const char* arg : {"-h", "solve"}) {
    setenv("LD_PRELOAD", GENREF_FAKE_LIBC, 1);
    // The name "generate" would select the generator, so this also shows that -h returns before
    // the seeding.
    run_result r = std::string(arg) == "-h"
                       ? run_program(program_path(), "generate", {"-h"}, "")
                       : run_program(program_path(), program_path(), {}, "A=[1]\n\nA");
    unsetenv("LD_PRELOAD");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(log), "srand -1\nrand 0\n") << arg;
    unlink(log.c_str());
  }
}

}  // namespace
#endif
