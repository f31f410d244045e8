/*
 * Lets tests drive the reader, the writer and the solver in process, or run a built program as a
 * child and collect what it leaves behind. In process, callbacks hand the string objects to
 * in_open and out_open as context, and solve_text joins the two around solve. For child runs,
 * input is prepared before fork, the child rewires its descriptors and execs, and the parent waits
 * before it gathers results. The counting allocator keeps its books in the global g_counted, so
 * installing it starts a new count for the whole process.
 */
#include "test_util.h"

#include "matrix.h"
#include "solve.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

string_input::string_input(std::string text, size_t chunk, size_t buffer)
    : text_(std::move(text)), chunk_(chunk), buf_(in_buffer_bytes(buffer)) {
  // Opened in the body because buf_ must already have its storage. The context is this very
  // object, so it has to stay in place while in is used.
  in_open(in, read, this, buf_.data(), buffer, unread);
}

void string_input::unread(void* ctx, size_t count) {
  auto* self = static_cast<string_input*>(ctx);
  if (count > self->pos_) throw std::logic_error("gave back more than was read");
  self->pos_ -= count;
}

long string_input::read(void* ctx, unsigned char* buf, size_t cap) {
  auto* self = static_cast<string_input*>(ctx);
  // At the end of the text the last term is 0, so the read returns 0. With 10 bytes left, a chunk
  // of 7 and a larger cap, reads give 7, then 3, then 0.
  size_t n = std::min({cap, self->chunk_, self->text_.size() - self->pos_});
  memcpy(buf, self->text_.data() + self->pos_, n);
  self->pos_ += n;
  return static_cast<long>(n);
}

string_output::string_output(size_t buffer, size_t fail_after)
    : fail_after_(fail_after), buf_(buffer) {
  out_open(out, write, this, buf_.data(), buffer);
}

bool string_output::write(void* ctx, const char* data, size_t len) {
  auto* self = static_cast<string_output*>(ctx);
  // A write that would pass the limit is refused whole: with 16 bytes held and a limit of 20, 8
  // more leave text at 16.
  if (self->text.size() + len > self->fail_after_) return false;
  self->text.append(data, len);
  return true;
}

counted_blocks g_counted;

namespace {

void note(void* p, size_t n) {
  g_counted.sizes[p] = n;
  g_counted.live += n;
  if (g_counted.live > g_counted.peak) g_counted.peak = g_counted.live;
}
void forget(void* p, size_t n) {
  // A pointer without an entry reads as size 0 here, so any other stated size counts as misstated.
  // The recorded size, not the stated one, is taken off live.
  if (g_counted.sizes[p] != n) ++g_counted.misstated;
  g_counted.live -= g_counted.sizes[p];
  g_counted.sizes.erase(p);
}
void* counting_alloc(size_t n) {
  // malloc(0) may return null, so one byte is requested while the books still record 0.
  void* p = malloc(n ? n : 1);
  note(p, n);
  return p;
}
void* counting_grow(void* old, size_t old_n, size_t n) {
  // Must come before note, since realloc may return the same address and forget would then erase
  // the new entry. It also keeps the old size out of the peak: growing a lone block from 100 to
  // 150 peaks at 150, not 250.
  if (old) forget(old, old_n);
  void* p = realloc(old, n ? n : 1);
  note(p, n);
  return p;
}
void counting_release(void* p, size_t n) {
  if (!p) return;
  forget(p, n);
  free(p);
}

}  // namespace

void counting_allocator_install() {
  g_counted = counted_blocks{};
  mat_allocator = {counting_alloc, counting_grow, counting_release};
}

namespace {

std::string temp_file(const std::string& content) {
  char name[] = "/tmp/genref-test-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  size_t done = 0;
  // write may take only part of the data, so the loop continues from done. The caller has to
  // unlink the returned path.
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) throw std::runtime_error("write");
    done += static_cast<size_t>(n);
  }
  close(fd);
  return name;
}

std::string slurp(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

}  // namespace

namespace {

// The emulator command (words separated by '|'), empty for a native build.
std::vector<std::string> emulator() {
  std::vector<std::string> words;
  std::string all = GENREF_EMULATOR, word;
  for (char c : all) {
    if (c == '|') {
      // Empty words are dropped, so "a||b" gives a and b. The last word has no bar after it and is
      // added after the loop.
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

bool program_runs_natively() { return emulator().empty(); }

run_result run_program(const std::string& program, const std::string& argv0,
                       const std::vector<std::string>& args, const std::string& input,
                       stdin_mode mode, const std::string& stdout_path, size_t address_space) {
  const std::vector<std::string> emu = emulator();
  std::string in_path = temp_file(input);
  // Output goes to files rather than pipes, so the child can't block on a full pipe while the
  // parent sits in waitpid.
  std::string out_path = stdout_path.empty() ? temp_file("") : stdout_path;
  std::string err_path = temp_file("");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    int in_fd = -1;
    if (mode == stdin_mode::text) in_fd = open(in_path.c_str(), O_RDONLY);
    if (mode == stdin_mode::directory) in_fd = open("/", O_RDONLY | O_DIRECTORY);
    if (in_fd >= 0)
      dup2(in_fd, 0);
    else
      close(0);
    // Opened without O_CREAT, so a caller's stdout_path must already exist.
    int out_fd = open(out_path.c_str(), O_WRONLY);
    int err_fd = open(err_path.c_str(), O_WRONLY);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (address_space) {
      // The limit survives exec and so binds the program itself.
      struct rlimit limit = {address_space, address_space};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<std::string> words;
    if (emu.empty()) {
      words.push_back(argv0);
    } else {
      words = emu;
      words.insert(words.end(), {"-0", argv0, program});
    }
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into words, which must not change from here until exec.
    for (auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    if (emu.empty())
      execv(program.c_str(), argv.data());
    else
      execvp(emu[0].c_str(), argv.data());
    // Reached only if exec failed. _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  run_result r;
  if (stdout_path.empty()) r.out = slurp(out_path);
  r.err = slurp(err_path);
  // A child killed by signal 9 gives 137.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  unlink(in_path.c_str());
  if (stdout_path.empty()) unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

int solve_text(const std::string& text, std::string& result, size_t chunk, size_t buffer) {
  string_input in(text, chunk, buffer);
  string_output out(64);
  // Pending stderr text must go out before descriptor 2 points to /dev/null, or it would be lost
  // there.
  fflush(stderr);
  int saved = dup(2);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  int status = solve(in.in, out.out);
  dup2(saved, 2);
  close(saved);
  close(null);
  // Flushes what is still in the 64-byte buffer, so it has to precede the copy of out.text.
  out_finish(out.out);
  matFreeAll();
  result = out.text;
  return status;
}

std::string program_path() { return GENREF_PROGRAM; }
std::string literal_program_path() { return GENREF_LITERAL_PROGRAM; }

rest_result run_then_rest(const std::string& program, const std::string& input, bool pipe,
                          size_t address_space) {
  const std::vector<std::string> emu = emulator();
  int fds[2] = {-1, -1};
  std::string in_path;
  if (pipe) {
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    // The whole input fits the pipe, so the writer never waits.
    if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
      throw std::runtime_error("input larger than a pipe holds");
    // Closed before fork so that no process holds the write end; otherwise reads would wait
    // forever instead of seeing the end of input.
    close(fds[1]);
  } else {
    in_path = temp_file(input);
    fds[0] = open(in_path.c_str(), O_RDONLY);
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // The child shares the open file and its offset with the parent. If the program consumes 6 of
    // 10 bytes, the parent's later read starts at the seventh.
    dup2(fds[0], 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (address_space) {
      struct rlimit limit = {address_space, address_space};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<std::string> words = emu;
    if (!emu.empty()) words.push_back(program);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    if (emu.empty()) argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  rest_result r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  char buf[65536];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.rest.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (!in_path.empty()) unlink(in_path.c_str());
  return r;
}

run_result run_solution(const std::string& input) {
  return run_program(program_path(), program_path(), {}, input);
}
