/*
 * Checks the table of matrix definitions: which texts are read into it and which are refused, how
 * the table and the element buffers grow, lookup, copying, and the exit when memory runs out. Text
 * goes through define to read_definition, and the outcome is read back through table() or matFind.
 * The table outlives a single call, so entries pile up within a test and the fixture empties it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "matrix.h"
#include "test_util.h"

namespace {

mat_table_t table() { return mat_table_for_test(); }

class Table : public ::testing::Test {
 protected:
  void TearDown() override {
    // Release comes before the allocator is put back, so that blocks made by an allocator a test
    // installed also go back through it.
    matFreeAll();
    mat_allocator = saved_;
  }
  // Reads one definition (its first character included), in small chunks.
  int define(const std::string& text, size_t chunk = 3) {
    // An 8-byte buffer fed at most 3 bytes at a time makes even short texts cross refills: the
    // first accepted case, 17 bytes, takes at least six reads.
    string_input src(text, chunk, 8);
    return read_definition(src.in, in_getc(src.in));
  }
  std::vector<int32_t> elements(const mat_t& m) {
    return std::vector<int32_t>(m.data, m.data + size_t(m.rows) * size_t(m.cols));
  }
  mat_allocator_t saved_ = mat_allocator;
};

struct accepted_case {
  const char* text;
  int rows, cols;
  std::vector<int32_t> data;
};

// A newline inside the brackets is only a blank, so rows end at ';' alone. A lone sign just before
// the ']' is dropped. Numbers wrap modulo 2^32: 4294967297 is 2^32 + 1 and reads as 1.
TEST_F(Table, AcceptsDefinitions) {
  const accepted_case cases[] = {
      {"A=[1 2 3; 4 5 6]\n", 2, 3, {1, 2, 3, 4, 5, 6}},
      {"A = [ 1 2 ; 3 4 ] \t\n", 2, 2, {1, 2, 3, 4}},
      {"A\t=\t[1 2;3 4]\n", 2, 2, {1, 2, 3, 4}},
      {"A=[1 2\n3 4]\n", 1, 4, {1, 2, 3, 4}},
      {"A=[1 2\n;3 4]\n", 2, 2, {1, 2, 3, 4}},
      {"A=[\n1\r\n2\v;\f3 4\n]\n", 2, 2, {1, 2, 3, 4}},
      {"A=[]\n", 0, 0, {}},
      {"A=[ ]\n", 0, 0, {}},
      {"A=[;]\n", 0, 0, {}},
      {"A=[;;]\n", 0, 0, {}},
      {"A=[+7 -3 007]\n", 1, 3, {7, -3, 7}},
      {"A=[1 2 -]\n", 1, 2, {1, 2}},
      {"A=[1 2 + ]\n", 1, 2, {1, 2}},
      {"A=[5; -50; 49]\n", 3, 1, {5, -50, 49}},
      {"Z=[4294967297 -2147483649]\n", 1, 2, {1, 2147483647}},
      {"A=[1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17]\n",
       1,
       17,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(define(c.text), 0) << c.text;
    // Takes the newest entry instead of calling matFind, which would return the first A while
    // nearly all the cases define A again.
    const mat_t& m = table().entries[table().size - 1];
    EXPECT_EQ(m.rows, c.rows) << c.text;
    EXPECT_EQ(m.cols, c.cols) << c.text;
    EXPECT_EQ(m.name, c.text[0]);
    EXPECT_EQ(elements(m), c.data) << c.text;
  }
}

// The two texts with a NUL byte carry their lengths, 7 and 10, because a plain literal would end
// at the NUL.
TEST_F(Table, RejectsDefinitions) {
  // clang-format off
  const std::vector<std::string> cases = {
      "A=[1 2;]\n", "A=[;1 2]\n", "A=[1 2; 3]\n", "A=[1; 2 3]\n", "A=[1 2;;3 4]\n",
      "a=[1]\n", "AB=[1]\n", "A[1]\n", "A=1\n", "A==[1]\n", "A=[1,2]\n", "A=[1.5]\n",
      "A=[1 2]]\n", "A=[1 2];\n", "A=[1 2] x\n", "A=[1 2]\r\n", "A\n=[1]\n", "A=\n[1]\n",
      "A=[1 2]", "A=[1 2", "A=[1 2;", "A=", "A", "1=[1]\n", "\x80=[1]\n", "A=[1 -x]\n",
      "A=[1 -\n]\n", "A=[1 --2]\n", "A=[1 - 2]\n", "A=[1 2]\x0b\n", std::string("A=[1\0]\n", 7),
      std::string("A=[1 \0 2]\n", 10)};
  // clang-format on
  for (const auto& text : cases) EXPECT_EQ(define(text), -1) << text;
  // A refused text must leave no entry behind, however far its reading got.
  EXPECT_EQ(table().size, 0);
  string_input empty("");
  EXPECT_EQ(read_definition(empty.in, kInEof), -1);
}

TEST_F(Table, GrowsByDoublingAndFindsTheFirstDefinition) {
  // The ninth definition finds eight entries in place and doubles the table to 16; B then fits as
  // the tenth.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(define("A=[" + std::to_string(i) + "]\n"), 0);
  ASSERT_EQ(define("B=[7 8]\n"), 0);
  EXPECT_EQ(table().size, 10);
  EXPECT_EQ(table().alloc, 16);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(table().entries[i].data[0], i);
  ASSERT_NE(matFind('A'), nullptr);
  EXPECT_EQ(matFind('A')->data[0], 0);
  EXPECT_EQ(matFind('B'), &table().entries[9]);
  EXPECT_EQ(matFind('C'), nullptr);
  EXPECT_EQ(matFind(kInEof), nullptr);
  matFreeAll();
  EXPECT_EQ(matFind('A'), nullptr);
}

// A definition's buffer starts with room for 8 numbers and doubles only
// when a number finds it full, however the numbers are read.
TEST_F(Table, ElementBufferHasTheRoomItsNumbersNeed) {
  counting_allocator_install();
  const struct {
    size_t count, room;
  } cases[] = {{0, 8},   {1, 8},       {8, 8},       {9, 16},      {16, 16},    {17, 32},
               {64, 64}, {1000, 1024}, {1024, 1024}, {1025, 2048}, {5000, 8192}};
  for (const auto& c : cases) {
    std::string text = "A=[";
    for (size_t i = 0; i < c.count; ++i) text += std::to_string(i) + (i % 97 == 5 ? "\n" : " ");
    text += "]\n";
    // The 8-byte buffer cuts numbers across refills, while the 64 KiB one holds even the longest
    // text, about 24,000 bytes, whole.
    for (size_t buffer : {size_t{8}, size_t{1} << 16}) {
      string_input src(text, 1 << 20, buffer);
      ASSERT_EQ(read_definition(src.in, in_getc(src.in)), 0);
      const mat_t& m = table().entries[table().size - 1];
      ASSERT_EQ(size_t(m.rows) * size_t(m.cols), c.count);
      // For 17 numbers the room goes 8, 16, 32, so the block must be 128 bytes.
      EXPECT_EQ(g_counted.sizes[m.data], c.room * sizeof(int32_t)) << c.count << " numbers";
      EXPECT_EQ(mat_room(c.count), c.room);
    }
  }
  matFreeAll();
  EXPECT_EQ(g_counted.live, 0u);
  EXPECT_EQ(g_counted.misstated, 0u);
}

TEST_F(Table, CopyAndInit) {
  ASSERT_EQ(define("A=[1 2 3; 4 5 6]\n"), 0);
  mat_t c;
  matCopy(table().entries[0], c);
  EXPECT_EQ(c.rows, 2);
  EXPECT_EQ(c.cols, 3);
  EXPECT_EQ(elements(c), elements(table().entries[0]));
  EXPECT_NE(c.data, table().entries[0].data);
  matFree(c);
  ASSERT_EQ(define("E=[]\n"), 0);
  matCopy(*matFind('E'), c);
  EXPECT_EQ(c.rows, 0);
  EXPECT_EQ(c.cols, 0);
  // An empty matrix still owns a buffer, so null cannot serve as the sign of emptiness.
  EXPECT_NE(c.data, nullptr);
  matFree(c);
  matInit(0, 0, c);
  EXPECT_NE(c.data, nullptr);
  matFree(c);
}

// Out of memory: the exact report and status 255, from each site.
void* fail_alloc(size_t) { return nullptr; }
void* fail_grow(void*, size_t, size_t) { return nullptr; }
// Lets small requests through and refuses the huge one itself, so the outcome does not depend on
// the machine's memory.
void* fail_large_alloc(size_t n) { return n > 64 ? nullptr : malloc(n); }

// Serves as a printf format first and a regular expression after, hence the escaped parentheses.
const char kReport[] = "ERROR: malloc fail: %s\\(\\) line %d in tamrilo8-hw12k-genref\n";
std::string report(const char* op, int line) {
  char buf[128];
  snprintf(buf, sizeof buf, kReport, op, line);
  return std::string("^") + buf + "$";
}

TEST_F(Table, OutOfMemoryReports) {
  mat_t m{};
  // The statement runs in a child process, so the failing allocator is never installed in the
  // parent and the define below still works.
  EXPECT_EXIT((mat_allocator.alloc = fail_alloc, matInit(2, 2, m)), ::testing::ExitedWithCode(255),
              report("matInit", 172));
  ASSERT_EQ(define("A=[1 2]\n"), 0);
  EXPECT_EXIT((mat_allocator.alloc = fail_alloc, matCopy(table().entries[0], m)),
              ::testing::ExitedWithCode(255), report("matCopy", 163));
  EXPECT_EXIT((mat_allocator.alloc = fail_alloc, define("B=[1]\n")), ::testing::ExitedWithCode(255),
              report("matLoadAdd", 257));
  // Nine numbers overrun the first room of 8, which forces a call to grow.
  EXPECT_EXIT((mat_allocator.grow = fail_grow, define("B=[1 2 3 4 5 6 7 8 9]\n")),
              ::testing::ExitedWithCode(255), report("matLoadAdd", 257));
  // A product or copy too large for any memory is an allocation failure.
  EXPECT_EXIT((mat_allocator.alloc = fail_large_alloc, matInit(100000, 100000, m)),
              ::testing::ExitedWithCode(255), report("matInit", 172));
}

TEST_F(Table, OutOfMemoryWhenTheTableCannotGrow) {
  // Eight entries fill the table, and the single number of B needs no larger element buffer, so
  // the grow that fails is the table's.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(define("A=[1]\n"), 0);
  EXPECT_EXIT((mat_allocator.grow = fail_grow, define("B=[1]\n")), ::testing::ExitedWithCode(255),
              report("matLoadAdd", 257));
}

}  // namespace
