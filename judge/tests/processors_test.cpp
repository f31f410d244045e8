// The processors the judge may use: the fewer of its affinity and its
// control group's CPU quota, at least one.
#include <gtest/gtest.h>

#include <string>

#include "running/cgroup.h"
#include "running/processors.h"

TEST(Processors, TheFewerOfAffinityAndQuota) {
  const struct {
    int affinity;
    double quota;
    int count;
    std::string by;
  } table[] = {
      {15, 0, 15, "its CPU affinity"},
      {15, 2, 2, "its control group's CPU quota"},
      {15, 1.5, 1, "its control group's CPU quota"},
      {4, 0.5, 1, "its control group's CPU quota"},
      {2, 8, 2, "its CPU affinity"},
      {2, 2, 2, "its CPU affinity"},
      {0, 0, 1, "its CPU affinity"},
  };
  for (const auto& t : table) {
    const processors_t p = processors_of(t.affinity, t.quota);
    EXPECT_EQ(p.count, t.count) << t.affinity << " " << t.quota;
    EXPECT_EQ(p.by, t.by) << t.affinity << " " << t.quota;
  }
}

TEST(Processors, QuotaOverPeriod) {
  EXPECT_EQ(cpu_quota_processors(-1, 100000), 0);  // no quota (v1)
  EXPECT_EQ(cpu_quota_processors(200000, 100000), 2);
  EXPECT_EQ(cpu_quota_processors(50000, 100000), 0.5);
  EXPECT_EQ(cpu_quota_processors(100000, 0), 0);
}
