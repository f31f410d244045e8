/*
 * Claims a processor by holding an flock on its file in a shared folder, and can then pin the
 * calling thread to it. The claim lasts as long as the descriptor, which one object owns and its
 * destructor closes.
 */
#include "running/processor_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

#include "util/files.h"

processor_claim_t::~processor_claim_t() {
  if (lock_fd_ >= 0) close(lock_fd_);
}

processor_claim_t::processor_claim_t(processor_claim_t&& other) noexcept
    : cpu_(std::exchange(other.cpu_, -1)), lock_fd_(std::exchange(other.lock_fd_, -1)) {}

processor_claim_t& processor_claim_t::operator=(processor_claim_t&& other) noexcept {
  if (this != &other) {
    if (lock_fd_ >= 0) close(lock_fd_);
    // The source is left at -1, so that its destructor does not close the descriptor now held
    // here.
    cpu_ = std::exchange(other.cpu_, -1);
    lock_fd_ = std::exchange(other.lock_fd_, -1);
  }
  return *this;
}

processor_claim_t processor_claim_t::claim(const cpu_set_t& allowed, const std::string& folder) {
  processor_claim_t c;
  if (!own_folder(folder)) return c;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    const std::string path = folder + "/cpu-" + std::to_string(cpu);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return c;
    // LOCK_NB makes a held processor fail at once, and the search goes on to the next.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      c.cpu_ = cpu;
      c.lock_fd_ = fd;
      return c;
    }
    close(fd);
  }
  return c;
}

bool processor_claim_t::keep_to() const {
  if (cpu_ < 0) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu_, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
}

std::string processor_claims_folder() { return lock_folder("tamrilo8-hw12k-judge-cpus"); }
