// The processors the workers keep to: claims that no two holders share,
// and a pool whose runs each see the one processor of their worker.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "pool.h"
#include "running/processor_claim.h"

namespace {

cpu_set_t set_of(std::initializer_list<int> cpus) {
  cpu_set_t s;
  CPU_ZERO(&s);
  for (int c : cpus) CPU_SET(c, &s);
  return s;
}

struct folder_t {
  std::string path;
  folder_t() {
    char t[] = "/tmp/judge-claims-test-XXXXXX";
    path = mkdtemp(t) ? t : "";
  }
  ~folder_t() { (void)system(("rm -rf '" + path + "'").c_str()); }
};

// The processors the program's /proc/self/status allows, as the kernel lists them.
std::string allowed_list(const std::string& status) {
  const std::string key = "Cpus_allowed_list:";
  const size_t at = status.find(key);
  if (at == std::string::npos) return "";
  size_t from = status.find_first_not_of(" \t", at + key.size());
  return status.substr(from, status.find('\n', from) - from);
}

}  // namespace

TEST(ProcessorClaim, EachProcessorHasOneHolderAtATime) {
  folder_t f;
  ASSERT_FALSE(f.path.empty());
  const cpu_set_t two = set_of({3, 5});
  {
    processor_claim_t a = processor_claim_t::claim(two, f.path);
    processor_claim_t b = processor_claim_t::claim(two, f.path);
    processor_claim_t c = processor_claim_t::claim(two, f.path);
    EXPECT_EQ(a.cpu(), 3);
    EXPECT_EQ(b.cpu(), 5);
    EXPECT_EQ(c.cpu(), -1);  // both are held
    EXPECT_FALSE(c.keep_to());
    processor_claim_t moved = std::move(a);  // the claim goes with it
    EXPECT_EQ(moved.cpu(), 3);
    EXPECT_EQ(processor_claim_t::claim(two, f.path).cpu(), -1);
  }
  // Given up with their holders.
  EXPECT_EQ(processor_claim_t::claim(two, f.path).cpu(), 3);
  // A folder others may write to holds no claims.
  chmod(f.path.c_str(), 0777);
  EXPECT_EQ(processor_claim_t::claim(two, f.path).cpu(), -1);
}

TEST(ProcessorClaim, EachRunKeepsToItsWorkersProcessor) {
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  const int jobs = std::min(CPU_COUNT(&mine), 2);
  worker_setup_t s;
  s.program = "/bin/cat";
  s.argv = {"cat", "/proc/self/status"};
  s.tmp_dir = "/tmp";
  s.sandbox.kind = sandbox_kind_t::none;
  const std::vector<std::string> inputs(6, "A=[1]\n\nA\n");
  folder_t f;
  {
    pool_t pool(s, jobs, f.path);
    std::string error;
    ASSERT_TRUE(pool.start(error)) << error;
    std::set<std::string> claimed;
    for (int i = 0; i < jobs; ++i) {
      ASSERT_GE(pool.processor(i), 0);
      claimed.insert(std::to_string(pool.processor(i)));
    }
    std::vector<judged_t> results;
    ASSERT_TRUE(pool.judge_batch(inputs, results, error)) << error;
    for (const judged_t& j : results) {
      const std::string list = allowed_list(j.run.outcome.out);
      EXPECT_EQ(claimed.count(list), 1u) << "runs on " << list;
    }
  }
  // Without claims the runs may go wherever the judge may.
  pool_t pool(s, jobs, "");
  std::string error;
  ASSERT_TRUE(pool.start(error)) << error;
  EXPECT_EQ(pool.processor(0), -1);
  std::vector<judged_t> results;
  ASSERT_TRUE(pool.judge_batch(inputs, results, error)) << error;
  char self[64];
  snprintf(self, sizeof self, "/proc/%d/status", getpid());
  std::string status;
  if (FILE* p = fopen(self, "re")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) status.append(buf, n);
    fclose(p);
  }
  for (const judged_t& j : results)
    EXPECT_EQ(allowed_list(j.run.outcome.out), allowed_list(status));
}
