/*
 * Shows on standard error how far a judging has come, driven from two sides: update, which brings
 * new counts, and a ticker thread, which shows them again when no update comes. Both call show
 * with lock_ held, which guards the counts and the finished flag. Off a terminal, update only
 * stores the counts and the ticker prints the lines.
 */
#include "reports/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "util/clock.h"
#include "util/messages.h"

namespace {

// The terminal's line is written at most this often, and at least this
// often while the runs under way take long.
constexpr double terminal_redraw_seconds = 0.1;
constexpr double terminal_tick_seconds = 1;

std::string seconds_text(double s) {
  char b[32];
  snprintf(b, sizeof b, s < 10 ? "%.2f s" : s < 3600 ? "%.1f s" : "%.0f s", s);
  return b;
}

}  // namespace

progress_t::progress_t(uint64_t total, bool lines)
    : total_(total), terminal_(isatty(2)), lines_(lines && !terminal_), start_(now()) {
  // Started in the body, when the lock, the condition and the counts that the thread uses are
  // already built.
  if (terminal_ || lines_) ticker_ = std::thread([this] { tick(); });
}

progress_t::~progress_t() { finish(); }

void progress_t::update(uint64_t done, uint64_t failed) {
  std::lock_guard<std::mutex> g(lock_);
  done_ = done;
  failed_ = failed;
  // The last instance is shown even within the redraw interval, so the line does not stop short of
  // the total.
  if (terminal_ && !finished_ && (now() - shown_ >= terminal_redraw_seconds || done >= total_))
    show(false);
}

void progress_t::finish() {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (finished_) return;
    finished_ = true;
    if (terminal_) fputs("\r\033[K", stderr);
  }
  // The join must wait until the lock is released: tick needs it to wake up and see finished_.
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

void progress_t::tick() {
  const double every = terminal_ ? terminal_tick_seconds : progress_line_seconds;
  std::unique_lock<std::mutex> g(lock_);
  while (!wake_.wait_for(g, std::chrono::duration<double>(every), [this] { return finished_; }))
    show(lines_);
}

void progress_t::show(bool line) {
  const double t = now() - start_;
  const std::string done = std::to_string(done_), all = std::to_string(total_),
                    failed = std::to_string(failed_);
  if (line) {
    print_error("progress: " + done + " of " + all + " instances judged, " + failed + " failed, " +
                seconds_text(t));
    return;
  }
  std::string rate;
  if (done_ > 0 && t > 0) {
    // With 50 of 200 done in 10 s this is 5.0 per second, and the 150 left take about 30.0 s.
    const double per_second = static_cast<double>(done_) / t;
    char b[32];
    snprintf(b, sizeof b, per_second < 10 ? "%.1f" : "%.0f", per_second);
    rate = std::string(", ") + b + " per second";
    if (done_ < total_)
      rate += ", about " + seconds_text(static_cast<double>(total_ - done_) / per_second) + " left";
  }
  fprintf(stderr, "\r%s/%s instances, %s failed, %s%s\033[K", done.c_str(), all.c_str(),
          failed.c_str(), seconds_text(t).c_str(), rate.c_str());
  fflush(stderr);
  shown_ = now();
}
