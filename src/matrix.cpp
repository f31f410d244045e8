#include "matrix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memory.h"

// The table: entries in input order, a name may occur more than once;
// other units reach it through matFind.
mat_t* mat = nullptr;
int32_t mat_size = 0;
int32_t mat_alloc = 0;

namespace {

// Index of the first entry of every name, so that a lookup costs the same
// however many definitions the table holds; -1 where none.
int32_t g_first[256];
bool g_first_ready = false;

// Appends an entry; grows the table to 8 entries at first, then doubles it.
void table_append(const mat_t& m) {
  if (!g_first_ready) {
    memset(g_first, 0xff, sizeof g_first);
    g_first_ready = true;
  }
  if (mat_size == mat_alloc) {
    if (mat_alloc > (0x7fffffff >> 1)) mat_out_of_memory("matLoadAdd", kOomLineMatLoadAdd);
    int32_t want = mat_size == 0 ? 8 : mat_size * 2;
    void* p = mat_allocator.grow(mat, sizeof(mat_t) * static_cast<size_t>(mat_alloc),
                                 sizeof(mat_t) * static_cast<size_t>(want));
    if (!p) mat_out_of_memory("matLoadAdd", kOomLineMatLoadAdd);
    mat = static_cast<mat_t*>(p);
    mat_alloc = want;
  }
  unsigned char key = static_cast<unsigned char>(m.name);
  if (g_first[key] < 0) g_first[key] = mat_size;
  mat[mat_size++] = m;
}

size_t element_count(int32_t rows, int32_t cols) {
  return static_cast<size_t>(static_cast<int64_t>(rows) * static_cast<int64_t>(cols));
}

// Allocates a matrix array or ends the process with the report for `op`.
int32_t* alloc_elements(int32_t rows, int32_t cols, const char* op, int line) {
  size_t n = element_count(rows, cols);
  void* p = n > SIZE_MAX / sizeof(int32_t) ? nullptr : mat_allocator.alloc(n * sizeof(int32_t));
  if (!p) mat_out_of_memory(op, line);
  return static_cast<int32_t*>(p);
}

}  // namespace

mat_allocator_t mat_allocator = {mem_alloc, mem_grow, mem_free};

size_t mat_room(size_t count) {
  size_t room = 8;
  while (room < count) room *= 2;
  return room < kMatMaxElements ? room : kMatMaxElements;
}

void mat_out_of_memory(const char* op, int line) {
  fprintf(stderr, "ERROR: malloc fail: %s() line %d in %s\n", op, line, "tamrilo8-hw12k-genref");
  in_give_back(in_stdin());
  exit(-1);
}

// definition = letter blanks '=' blanks '[' body
int read_definition(input_t& in, int c) {
  if (c < 'A' || c > 'Z') return -1;
  if (in_skip_blanks(in) != '=') return -1;
  if (in_skip_blanks(in) != '[') return -1;
  return matLoadAdd(in, static_cast<char>(c));
}

// body = row { ';' row } ']' blanks '\n'     row = { number }
// Every row must hold as many numbers as the first; white space of every
// kind may stand around the numbers and the ';', as the number reader
// passes over it.
int matLoadAdd(input_t& in, char name) {
  size_t cap = mat_room(0);
  int32_t* buf = static_cast<int32_t*>(mat_allocator.alloc(cap * sizeof(int32_t)));
  if (!buf) mat_out_of_memory("matLoadAdd", kOomLineMatLoadAdd);
  size_t n = 0;

  // Doubles the buffer once a number finds it full.
  auto grow = [&] {
    if (cap >= kMatMaxElements) mat_out_of_memory("matLoadAdd", kOomLineMatLoadAdd);
    const size_t want = mat_room(cap + 1);
    void* p = mat_allocator.grow(buf, cap * sizeof(int32_t), want * sizeof(int32_t));
    if (!p) mat_out_of_memory("matLoadAdd", kOomLineMatLoadAdd);
    buf = static_cast<int32_t*>(p);
    cap = want;
  };

  // Numbers until a conversion fails: in bulk into the room there is, one
  // at a time where the rules need a closer look or the room is used up.
  auto read_row = [&] {
    for (;;) {
      n += in_scan_ints(in, buf + n, cap - n);
      int32_t v;
      if (!in_scan_int(in, v)) return;
      if (n == cap) grow();
      buf[n++] = v;
    }
  };

  auto reject = [&] {
    mat_allocator.release(buf, cap * sizeof(int32_t));
    return -1;
  };

  read_row();
  const size_t cols = n;
  int c = in_skip_blanks(in);
  while (c == ';') {
    const size_t start = n;
    read_row();
    if (n - start != cols) return reject();
    c = in_skip_blanks(in);
  }
  if (c != ']' || in_skip_blanks(in) != '\n') return reject();
  mat_t m;
  m.data = buf;
  m.cols = static_cast<int32_t>(cols);
  m.rows = cols ? static_cast<int32_t>(n / cols) : 0;
  m.name = name;
  table_append(m);
  return 0;
}

const mat_t* matFind(int c) {
  if (c < 0 || c > 255 || !g_first_ready) return nullptr;
  int32_t i = g_first[c];
  return i < 0 ? nullptr : &mat[i];
}

void matInit(int32_t rows, int32_t cols, mat_t& m) {
  m.rows = rows;
  m.cols = cols;
  m.data = alloc_elements(rows, cols, "matInit", kOomLineMatInit);
}

void matCopy(const mat_t& src, mat_t& m) {
  m.rows = src.rows;
  m.cols = src.cols;
  m.data = alloc_elements(src.rows, src.cols, "matCopy", kOomLineMatCopy);
  memcpy(m.data, src.data, element_count(src.rows, src.cols) * sizeof(int32_t));
}

void matFree(mat_t& m) {
  mat_allocator.release(m.data, element_count(m.rows, m.cols) * sizeof(int32_t));
  m.data = nullptr;
}

void matFreeAll() {
  for (int32_t i = 0; i < mat_size; ++i)
    mat_allocator.release(mat[i].data,
                          mat_room(element_count(mat[i].rows, mat[i].cols)) * sizeof(int32_t));
  mat_allocator.release(mat, sizeof(mat_t) * static_cast<size_t>(mat_alloc));
  mat = nullptr;
  mat_size = mat_alloc = 0;
  g_first_ready = false;
}

mat_table_t mat_table_for_test() { return {mat, mat_size, mat_alloc}; }
