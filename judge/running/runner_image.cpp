/*
 * Embeds the runner's program in the judge's read-only data, copies it once into a sealed memory
 * file and opens that copy anew for each caller.
 */
#include "running/runner_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "running/channel.h"

// The bytes of the runner's program file, placed here by the assembler.
#ifndef RUNNER_IMAGE
#error "RUNNER_IMAGE names the runner's program file"
#endif
asm(".section .rodata\n"
    ".balign 16\n"
    "runner_image_begin:\n"
    ".incbin \"" RUNNER_IMAGE
    "\"\n"
    "runner_image_end:\n"
    ".previous\n");
extern "C" const char runner_image_begin[], runner_image_end[];

namespace {

int make_image() {
  int fd = static_cast<int>(syscall(SYS_memfd_create, "runner", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd < 0) return -1;
  const size_t size = static_cast<size_t>(runner_image_end - runner_image_begin);
  if (!write_all(fd, runner_image_begin, size)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

}  // namespace

int runner_image_open() {
  static std::once_flag once;
  static int image = -1;
  // A failure is kept too: image stays -1, and later calls return -1 without another try.
  std::call_once(once, [] { image = make_image(); });
  if (image < 0) return -1;
  // Opening through /proc gives each descriptor its own offset, starting at 0; dup would share the
  // one that writing left at the end.
  const std::string self = "/proc/self/fd/" + std::to_string(image);
  return open(self.c_str(), O_RDONLY | O_CLOEXEC);
}
