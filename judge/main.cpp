// tamrilo8-hw12k-judge: runs a program on instances of the HW12k input and
// compares it with the reference, or grades a whole class of them. The
// same program file also serves as the judge's reference server
// (oracles/internal.h).
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "class/class.h"
#include "class/merge.h"
#include "command_line.h"
#include "judge.h"
#include "leak_checked.h"
#include "options.h"
#include "oracles/internal.h"
#include "oracles/reference.h"

GENREF_LEAKS_CHECKED_ON_REQUEST

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], internal_reference) == 0)
    return reference_server_main(argc - 1, argv + 1);
  options_t options;
  std::string error;
  if (!parse_options(argc, argv, options, error)) return setup_error(error);
  // The words are read: wiped, so that no process of the machine finds
  // the options, the paths or a seed in /proc/PID/cmdline.
  for (int i = 1; i < argc; ++i) memset(argv[i], 0, strlen(argv[i]));
  if (options.help) {
    fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (options.check_sandbox) {
    bool complete = false;
    fputs(check_sandbox_text(options, complete).c_str(), stdout);
    return complete ? 0 : 1;
  }
  if (options.version) {
    fputs(version_text().c_str(), stdout);
    return 0;
  }
  // A helper that ended is seen as an error on its pipe, not as a signal.
  signal(SIGPIPE, SIG_IGN);
  // Programs under test run as the same user; without a sandbox they could
  // otherwise read or change the judge's memory through /proc.
  prctl(PR_SET_DUMPABLE, 0);
  if (!options.class_dir.empty()) return run_class(options);
  if (!options.merge_dirs.empty()) return run_merge(options);
  return run_judge(options);
}
