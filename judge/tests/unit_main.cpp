// The unit tests' main: like the judge's own program file, the test
// program also serves as reference server and as a sandbox's keeper, so
// that the tests of those modules start them from it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "oracles/internal.h"
#include "oracles/reference.h"
#include "running/keeper.h"

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], internal_reference) == 0)
    return reference_server_main(argc - 1, argv + 1);
  if (argc > 1 && strcmp(argv[1], internal_keeper) == 0) return keeper_main(argc - 1, argv + 1);
  signal(SIGPIPE, SIG_IGN);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
