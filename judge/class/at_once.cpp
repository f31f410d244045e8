/*
 * Divides the workers into places, then runs a loop that forks one child per free place and waits
 * for a child to end before filling its place again. A child grades one entry while a ticker
 * thread prints progress, and sends its verdict as text through a pipe of its own. The record
 * itself does not travel that way: the parent fetches it through read_record after an "ok" and
 * hands it to graded. The first failure stops new forks, kills the remaining children and becomes
 * the returned message.
 */
#include "class/at_once.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "class/grader.h"
#include "util/clock.h"

std::vector<int> places_at_once(int workers, size_t students) {
  workers = std::max(workers, 1);
  // Rounds up: 5 workers want 3 places. With 8 workers and 3 students, 4 are wanted, 3 are made,
  // and each gets min(8, 4) = 4 workers. These pools add up to 12, so the pipe of turns is what
  // holds the runs to 8. A single place gets all the workers, and zero students still yield one
  // place.
  const size_t wanted =
      static_cast<size_t>((workers + workers_per_student - 1) / workers_per_student);
  const size_t n = std::max<size_t>(1, std::min(wanted, students));
  return std::vector<int>(n, n == 1 ? workers : std::min(workers, 2 * workers_per_student));
}

namespace {

// What a child says when it ends: "ok", or "failure " and the judge's failure.
constexpr const char* child_ok = "ok";
constexpr const char* child_failure = "failure ";

// Prints "  NAME: D of N instances, S s" every progress_seconds until it is ended.
class ticker_t {
 public:
  ticker_t(const std::string& name, size_t instances, const std::atomic<uint64_t>& judged)
      : thread_([this, name, instances, &judged] {
          const double start = now();
          std::unique_lock<std::mutex> lock(m_);
          // The wait releases the mutex while it sleeps, and the predicate keeps a spurious wakeup
          // from printing a line early.
          while (!cv_.wait_for(lock, std::chrono::duration<double>(progress_seconds),
                               [this] { return over_; })) {
            printf("  %s: %llu of %zu instances, %.0f s\n", name.c_str(),
                   static_cast<unsigned long long>(judged.load()), instances, now() - start);
            fflush(stdout);
          }
        }) {}
  ~ticker_t() {
    {
      std::lock_guard<std::mutex> lock(m_);
      over_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool over_ = false;
  // Declared last so that the mutex, the condition variable and the flag exist before the thread
  // starts using them.
  std::thread thread_;
};

// The child's part: grades the entry and says how it went on `fd`.
[[noreturn]] void grade_in_child(const students_t& s, size_t entry, int workers, run_turns_t turns,
                                 const grade_one_t& grade, int fd, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);  // the judge ended before the signal was asked for
  std::string said = child_ok;
  {
    // Declared before the ticker, whose thread reads it by reference, so it is destroyed after
    // that thread is joined. The block ends the ticker before the verdict is sent.
    std::atomic<uint64_t> judged{0};
    ticker_t ticker(s.names[entry], s.instances, judged);
    try {
      grade(entry, workers, turns, judged);
    } catch (const judge_failure_t& f) {
      said = std::string(child_failure) + f.what();
    }
  }
  // _exit does not flush stdio, so buffered output would be lost without this.
  fflush(stdout);
  fflush(stderr);
  if (write(fd, said.data(), said.size()) < 0) _exit(1);
  _exit(0);
}

struct child_t {
  pid_t pid;
  size_t entry, place;
  int fd;
};

// What an ended child said; how it ended where it said nothing.
std::string said_by(const child_t& c, int status) {
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = read(c.fd, buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  close(c.fd);
  if (!said.empty()) return said;
  return WIFSIGNALED(status) ? std::string("ended by ") + strsignal(WTERMSIG(status))
                             : "ended with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::string grade_at_once(const students_t& s, const grade_one_t& grade,
                          const read_one_t& read_record, const graded_one_t& graded) {
  std::vector<child_t> running;
  std::vector<bool> busy(s.places.size(), false);
  size_t next = 0;
  std::string stop;
  // Taken before the fork: a child that asked for its parent later could already have been handed
  // to another process.
  const pid_t parent = getpid();
  // The runs' turns: a byte per worker, where more than one student goes at once.
  int turns[2] = {-1, -1};
  if (s.places.size() > 1) {
    if (pipe2(turns, O_CLOEXEC) != 0) return std::string("cannot make a pipe: ") + strerror(errno);
    const std::string bytes(static_cast<size_t>(s.workers), 't');
    if (write(turns[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return std::string("cannot fill the pipe of the runs' turns: ") + strerror(errno);
  }
  while (true) {
    for (size_t p = 0; p < busy.size() && stop.empty() && next < s.entries.size(); ++p) {
      if (busy[p]) continue;
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) return std::string("cannot make a pipe: ") + strerror(errno);
      // Emptied before the fork, or the child would inherit the buffered text and print it a
      // second time.
      fflush(stdout);
      fflush(stderr);
      const pid_t pid = fork();
      if (pid < 0) return std::string("cannot start a grading process: ") + strerror(errno);
      if (pid == 0) {
        close(fds[0]);
        grade_in_child(s, s.entries[next], s.places[p], {turns[0], turns[1]}, grade, fds[1],
                       parent);
      }
      // The parent's write end must go, or said_by would never reach end of file; closing it
      // before the next fork also keeps it out of later children.
      close(fds[1]);
      running.push_back({pid, s.entries[next++], p, fds[0]});
      busy[p] = true;
    }
    if (running.empty()) break;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    const auto c = std::find_if(running.begin(), running.end(),
                                [pid](const child_t& x) { return x.pid == pid; });
    if (c == running.end()) continue;
    const child_t ended = *c;
    running.erase(c);
    busy[ended.place] = false;
    const std::string said = said_by(ended, status);
    std::string error;
    student_record_t rec;
    // After a stop the loop goes on only to reap the killed children and close their pipes; what
    // they said no longer counts.
    if (!stop.empty()) continue;
    if (said.rfind(child_failure, 0) == 0)
      stop = s.names[ended.entry] + ": " + said.substr(strlen(child_failure));
    else if (said != child_ok)
      stop = s.names[ended.entry] + ": its grading " + said;
    else if (!read_record(ended.entry, rec, error) || !graded(ended.entry, rec, error))
      stop = error;
    if (!stop.empty())  // the others are ended, and graded again when the class is resumed
      for (const auto& r : running) kill(r.pid, SIGKILL);
  }
  for (int fd : turns)
    if (fd >= 0) close(fd);
  return stop;
}
