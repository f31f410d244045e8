// Several students graded at once: how many at once for the workers, and
// every student graded in a process of its own, its record read by the
// judge once it ended, the runs of all of them taking turns; a judge's
// failure in one stops the class with its message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>

#include "class/at_once.h"
#include "class/grader.h"

TEST(AtOnce, PlacesForTheWorkers) {
  struct row_t {
    int workers;
    size_t students;
    std::vector<int> places;
  };
  const row_t rows[] = {
      {1, 5, {1}},
      {2, 5, {2}},
      {3, 5, {3, 3}},
      {4, 1, {4}},
      {15, 30, std::vector<int>(8, 4)},
      {15, 3, {4, 4, 4}},
      {0, 2, {1}},
  };
  for (const auto& r : rows)
    EXPECT_EQ(places_at_once(r.workers, r.students), r.places) << r.workers << " " << r.students;
}

TEST(AtOnce, EveryStudentInAProcessOfItsOwn) {
  students_t s;
  for (int k = 0; k < 5; ++k) s.names.push_back("s" + std::to_string(k));
  s.entries = {0, 1, 2, 3, 4};
  s.instances = 10;
  s.workers = 2;
  s.places = {2, 2};
  // Each child takes a turn of the runs, says who it is in its record's
  // place (a pipe here), and gives the turn back.
  int records[2];
  ASSERT_EQ(pipe(records), 0);
  std::map<size_t, std::string> graded;
  const std::string stop = grade_at_once(
      s,
      [&](size_t k, int workers, run_turns_t turns, std::atomic<uint64_t>& judged) {
        char turn;
        if (read(turns.read_fd, &turn, 1) != 1) _exit(3);  // the class then stops
        judged = 10;
        const std::string line = std::to_string(k) + " " + std::to_string(getpid()) + " " +
                                 std::to_string(workers) + "\n";
        if (write(records[1], line.data(), line.size()) < 0) abort();
        if (write(turns.write_fd, &turn, 1) != 1) _exit(3);
        return student_record_t{};
      },
      [&](size_t k, student_record_t& rec, std::string&) {
        rec.student = s.names[k];
        return true;
      },
      [&](size_t k, const student_record_t& rec, std::string&) {
        graded[k] = rec.student;
        return true;
      });
  close(records[1]);
  EXPECT_EQ(stop, "");
  EXPECT_EQ(graded.size(), 5u);
  std::string lines;
  char buf[256];
  for (ssize_t n; (n = read(records[0], buf, sizeof buf)) > 0;) lines.append(buf, size_t(n));
  close(records[0]);
  std::set<std::string> pids;
  for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
    const std::string l = lines.substr(at, lines.find('\n', at) - at);
    pids.insert(l.substr(l.find(' ') + 1, l.rfind(' ') - l.find(' ') - 1));
    EXPECT_EQ(l.substr(l.rfind(' ') + 1), "2") << l;
  }
  EXPECT_EQ(pids.size(), 5u) << lines;  // five processes
  EXPECT_EQ(pids.count(std::to_string(getpid())), 0u);
}

TEST(AtOnce, AJudgesFailureStopsTheClass) {
  students_t s;
  s.names = {"ann", "bob", "cyd"};
  s.entries = {0, 1, 2};
  s.workers = 1;
  s.places = {1};
  size_t graded = 0;
  const std::string stop = grade_at_once(
      s,
      [&](size_t k, int, run_turns_t, std::atomic<uint64_t>&) -> student_record_t {
        if (k == 1) throw judge_failure_t("the reference could not answer");
        return {};
      },
      [&](size_t, student_record_t&, std::string&) { return true; },
      [&](size_t, const student_record_t&, std::string&) { return ++graded, true; });
  EXPECT_EQ(stop, "bob: the reference could not answer");
  EXPECT_EQ(graded, 1u);  // ann's, and no more after bob's
}
