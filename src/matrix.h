// The integer matrix record, the program-wide table of named matrices, the
// reader of definition lines (A=[1 2; 3 4]) and the out-of-memory report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input.h"

// One matrix, row-major: element (r, c) is data[r * cols + c]. The record
// owns its array. An empty matrix has 0 rows and 0 columns.
struct mat_t {
  int32_t* data;
  int32_t cols;
  int32_t rows;
  char name;  // set in table entries only
};

// Reads the rest of a definition line whose first character is c (already
// read) through its newline and appends the matrix to the table.
// Returns 0, or -1 when the line is not acceptable (nothing is appended).
int read_definition(input_t& in, int c);

// Reads a matrix body after "X=[" through the newline after "]" and appends
// it under `name`. Returns 0 or -1, as read_definition.
int matLoadAdd(input_t& in, char name);

// The first table entry named c, or nullptr (also for kInEof).
const mat_t* matFind(int c);

// Fills m with the given sizes and an array of rows * cols elements, unset.
void matInit(int32_t rows, int32_t cols, mat_t& m);

// Fills m with a copy of src's sizes and elements.
void matCopy(const mat_t& src, mat_t& m);

// Releases the elements of a matrix made by matInit or matCopy (a null
// array is fine).
void matFree(mat_t& m);

// Releases every table entry and the table itself; the table is empty after.
void matFreeAll();

// The room of a definition's element buffer once it holds `count` numbers:
// the smallest of 8, 16, 32 ... that holds them (the buffer starts with
// room for 8 and doubles only when a number finds it full), at most
// kMatMaxElements.
size_t mat_room(size_t count);

// Element counts stay signed 32-bit, as rows and columns are.
constexpr size_t kMatMaxElements = 0x7fffffff;

// Writes "ERROR: malloc fail: <op>() line <line> in tamrilo8-hw12k-genref"
// on standard error, hands back the unread part of standard input, and
// ends the process with status 255.
[[noreturn]] void mat_out_of_memory(const char* op, int line);

// The line numbers that the out-of-memory report gives for its three
// operations. They are part of the report's fixed text, which graders
// compare byte for byte, and do not refer to lines of this source.
constexpr int kOomLineMatCopy = 163;
constexpr int kOomLineMatInit = 172;
constexpr int kOomLineMatLoadAdd = 257;

// The allocator behind every matrix array and the table (see memory.h for
// the sizes each call states), replaceable so that tests can make
// allocations fail and count them.
struct mat_allocator_t {
  void* (*alloc)(size_t bytes);
  void* (*grow)(void* p, size_t old_bytes, size_t bytes);
  void (*release)(void* p, size_t bytes);
};
extern mat_allocator_t mat_allocator;

// Test seam: the table as it stands, its entries in input order (a name
// may occur more than once), how many are in use and how many it has room
// for.
struct mat_table_t {
  const mat_t* entries;
  int32_t size;
  int32_t alloc;
};
mat_table_t mat_table_for_test();
