#include "util/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

#include "util/messages.h"

namespace {

std::atomic<bool> seen{false};
// The handler's line, made before it may be needed: a handler may only write.
std::string line;

void on_interrupt(int) {
  seen = true;
  if (write(2, line.data(), line.size()) < 0) {
  }
}

}  // namespace

void catch_interrupt() {
  line = "\n" + message_line(
                    "interrupted: the runs under way end, then the summary of what was judged "
                    "(interrupt again to quit at once)");
  struct sigaction a = {};
  a.sa_handler = on_interrupt;
  a.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&a.sa_mask);
  sigaction(SIGINT, &a, nullptr);
}

bool interrupted() { return seen; }
