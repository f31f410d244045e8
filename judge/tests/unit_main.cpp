// The unit tests' main: like the judge's own program file, the test
// program also serves as reference server, so that the tests of that
// module start servers from it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "oracles/internal.h"
#include "oracles/reference.h"

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], internal_reference) == 0)
    return reference_server_main(argc - 1, argv + 1);
  signal(SIGPIPE, SIG_IGN);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
