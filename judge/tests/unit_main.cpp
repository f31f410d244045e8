// The unit tests' main: like the judge's own program file, the test
// program also serves as runner and reference server, so that the tests
// of those modules start helpers from it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "internal.h"
#include "oracles/reference.h"
#include "runner.h"

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], internal_runner) == 0) return runner_main(argc - 1, argv + 1);
  if (argc > 1 && strcmp(argv[1], internal_reference) == 0)
    return reference_server_main(argc - 1, argv + 1);
  signal(SIGPIPE, SIG_IGN);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
