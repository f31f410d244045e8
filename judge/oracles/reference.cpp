#include "oracles/reference.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "input.h"
#include "matrix.h"
#include "oracles/internal.h"
#include "output.h"
#include "running/channel.h"
#include "solve.h"

// Address-space limits and the address sanitizer's shadow memory do not mix.
#if defined(__SANITIZE_ADDRESS__)
#define REFERENCE_NO_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REFERENCE_NO_LIMIT 1
#endif
#endif

namespace {

// Reply messages: 'O' and a piece of standard output, then 'E' and the status.
const char output_message = 'O';
const char end_message = 'E';

// The instance as the server's standard input: `left` more bytes of the
// request on descriptor 0.
struct request_input_t {
  uint64_t left = 0;
};

long read_request(void* ctx, unsigned char* buf, size_t cap) {
  auto* r = static_cast<request_input_t*>(ctx);
  if (r->left == 0) return 0;
  size_t n = cap < r->left ? cap : static_cast<size_t>(r->left);
  ssize_t got;
  do got = read(0, buf, n);
  while (got < 0 && errno == EINTR);
  if (got <= 0) {
    r->left = 0;
    return 0;
  }
  r->left -= static_cast<uint64_t>(got);
  return got;
}

// The reply of one instance. Output goes to the judge as it comes, as the
// program's would; its last piece is held and sent with the status, so
// that the judge wakes once for a small instance.
struct reply_t {
  bool holding = false;
  std::string held;

  bool add(char kind, const char* data, size_t len) {
    std::string m(1, kind);
    m.append(data, len);
    if (!holding) return send_message(1, m);
    append_message(held, m);
    return true;
  }
  bool send_held() { return write_all(1, held.data(), held.size()); }
};

bool write_reply(void* ctx, const char* data, size_t len) {
  return static_cast<reply_t*>(ctx)->add(output_message, data, len);
}

std::string read_file(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return {};
  std::string s(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = pread(fd, &s[done], s.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  s.resize(done);
  return s;
}

}  // namespace

int reference_server_main(int argc, char** argv) {
  if (argc != 2) return 2;
  const unsigned long long limit = strtoull(argv[1], nullptr, 10);
#ifndef REFERENCE_NO_LIMIT
  struct rlimit r = {limit, limit};
  setrlimit(RLIMIT_AS, &r);
#else
  (void)limit;
#endif
  signal(SIGPIPE, SIG_IGN);
  prctl(PR_SET_DUMPABLE, 0);  // out of reach of the programs under test, as the judge is
  constexpr size_t request_buffer_bytes = 1 << 16;
  constexpr size_t reply_buffer_bytes = 1 << 16;
  std::vector<unsigned char> in_buf(in_buffer_bytes(request_buffer_bytes));
  std::vector<char> out_buf(reply_buffer_bytes);
  for (;;) {
    request_input_t request;
    if (!recv_message_length(0, request.left)) return 0;
    // Standard error (a file of the judge's) starts empty for every instance.
    if (ftruncate(2, 0) != 0 || lseek(2, 0, SEEK_SET) != 0) return 3;
    input_t in;
    in_open(in, read_request, &request, in_buf.data(), request_buffer_bytes);
    reply_t reply;
    output_t out;
    out_open(out, write_reply, &reply, out_buf.data(), reply_buffer_bytes);
    int status = solve(in, out);
    reply.holding = true;
    out_finish(out);
    matFreeAll();  // solve keeps the table after unacceptable input
    // The rest of an instance that was rejected before its end.
    char skip[4096];
    while (request.left > 0) {
      size_t n = request.left < sizeof skip ? static_cast<size_t>(request.left) : sizeof skip;
      if (!read_all(0, skip, n)) return 0;
      request.left -= n;
    }
    packer_t end;
    end.i64(status);
    if (!reply.add(end_message, end.bytes.data(), end.bytes.size()) || !reply.send_held()) return 0;
  }
}

reference_t::~reference_t() { stop(); }

bool reference_t::start(std::string& error) {
  err_file_ = static_cast<int>(syscall(SYS_memfd_create, "reference-stderr", MFD_CLOEXEC));
  if (err_file_ < 0) {
    error = std::string("cannot create the reference's error file: ") + strerror(errno);
    return false;
  }
  if (!helper_start({self_path(), internal_reference, std::to_string(memory_limit_)}, err_file_,
                    server_)) {
    error = std::string("cannot start the reference server: ") + strerror(errno);
    return false;
  }
  return true;
}

void reference_t::stop() {
  if (server_.pid > 0) helper_stop(server_);
  if (err_file_ >= 0) close(err_file_);
  err_file_ = -1;
}

bool reference_t::expected(const std::string& instance, outcome_t& o, std::string& error) {
  if (server_.pid <= 0 && !start(error)) return false;
  o = outcome_t{};
  bool sent = send_message(server_.to, instance);
  std::string m;
  while (sent && recv_message(server_.from, m) && !m.empty()) {
    if (m[0] == output_message) {
      o.out.append(m, 1, std::string::npos);
    } else if (m[0] == end_message) {
      unpacker_t u(m);
      u.pos = 1;
      o.status = static_cast<int>(u.i64());
      o.err = read_file(err_file_);
      return true;
    }
  }
  // The server ended on this instance: exactly as the program would (out of
  // memory). Its status and what it wrote are the outcome.
  o.err = read_file(err_file_);
  int status = helper_stop(server_);
  if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  close(err_file_);
  err_file_ = -1;
  return true;
}
