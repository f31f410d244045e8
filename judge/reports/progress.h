// The progress of one program's judging, on standard error: on a
// terminal one line written over and over (the instances judged of all,
// how many failed, the time so far, the rate and an estimate of what is
// left); where asked and standard error is no terminal (a log, a pipe), a
// line at least every progress_line_seconds (judged, failed, the time so
// far). Either shows even while every run under way takes long.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The most seconds between two progress lines that are not on a terminal.
constexpr double progress_line_seconds = 10;

class progress_t {
 public:
  // `total` instances; `lines`: the lines where standard error is no terminal.
  progress_t(uint64_t total, bool lines);
  ~progress_t();
  progress_t(const progress_t&) = delete;
  progress_t& operator=(const progress_t&) = delete;

  void update(uint64_t done, uint64_t failed);
  // Clears the line on a terminal; nothing is shown after this.
  void finish();

 private:
  void tick();
  void show(bool line);  // with the lock held

  const uint64_t total_;
  const bool terminal_, lines_;
  const double start_;
  double shown_ = 0;  // when the terminal's line was last written
  uint64_t done_ = 0, failed_ = 0;
  bool finished_ = false;
  std::mutex lock_;
  std::condition_variable wake_;
  std::thread ticker_;
};
