// The rule by which every family of variants is chosen, on a list of
// stand-ins: fastest first, the first entry meant for the processor's
// family that takes the call and runs here.
#include <gtest/gtest.h>

#include <string>

#include "variant.h"

namespace {

int g_asked = 0;  // how often a stand-in was asked whether it runs
bool runs() {
  ++g_asked;
  return true;
}
bool does_not_run() {
  ++g_asked;
  return false;
}

struct stand_in_t : variant_t {
  int size_from;  // takes calls of at least this size
};

const stand_in_t kTiles = {{"tiles", does_not_run}, 100};
const stand_in_t kWide = {{"wide", runs}, 50};
const stand_in_t kWideForAmd = {{"wide-amd", runs}, 50};
const stand_in_t kPlain = {{"plain", runs}, 0};

// "wide" is measured slower on AMD than "wide-amd", which stands for it
// there.
// clang-format off
const variant_entry_t<stand_in_t> kList[] = {
    {&kTiles, kOnEveryFamily},
    {&kWide, kOnIntel | kOnOther},
    {&kWideForAmd, kOnAmd},
    {&kWide, kOnAmd},
    {&kPlain, kOnEveryFamily},
};
// clang-format on
const variant_list_t<stand_in_t> kStandIns = {kList, sizeof kList / sizeof *kList};

std::string pick(cpu_family_t family, int size) {
  const stand_in_t* v =
      variant_pick(kStandIns, family, [&](const stand_in_t& s) { return size >= s.size_from; });
  return v ? v->name : "none";
}

TEST(Variant, FirstMeantForTheFamilyThatTakesTheCallAndRuns) {
  struct expect {
    cpu_family_t family;
    int size;
    const char* want;
  };
  const expect cases[] = {
      {cpu_family_t::intel, 500, "wide"},  // tiles take it but do not run
      {cpu_family_t::intel, 60, "wide"},
      {cpu_family_t::intel, 10, "plain"},    // too small for the wide one
      {cpu_family_t::amd, 500, "wide-amd"},  // the AMD entry stands first there
      {cpu_family_t::amd, 10, "plain"},
      {cpu_family_t::other, 60, "wide"},
  };
  for (const expect& c : cases)
    EXPECT_EQ(pick(c.family, c.size), c.want) << int(c.family) << " " << c.size;
  EXPECT_EQ(variant_pick(kStandIns, cpu_family_t::intel, [](const stand_in_t&) { return false; }),
            nullptr);
}

// A variant that must ask the operating system before it runs is asked
// only when it would be chosen.
TEST(Variant, AsksWhetherItRunsOnlyWhenItWouldBeChosen) {
  g_asked = 0;
  EXPECT_EQ(pick(cpu_family_t::intel, 60), "wide");
  EXPECT_EQ(g_asked, 1) << "tiles do not take the call: not asked";
  g_asked = 0;
  EXPECT_EQ(pick(cpu_family_t::amd, 500), "wide-amd");
  EXPECT_EQ(g_asked, 2) << "tiles, then the AMD entry; the other families' entries not asked";
}

TEST(Variant, EachRunningVariantOnceInListOrder) {
  std::string seen;
  variant_each_here(kStandIns, [&](const stand_in_t& s) { seen += std::string(s.name) + " "; });
  EXPECT_EQ(seen, "wide wide-amd plain ");
}

}  // namespace
