// The instance generator: random matrix definition lines, the shuffles, and
// a whole random instance (definitions, an empty line, an expression) whose
// every random value is one draw, taken in a fixed order.
#pragma once

#include "output.h"

// Where draws come from: the C library's rand() in the program, a scripted
// sequence in tests. One call of next is one draw (a non-negative int).
struct draw_source_t {
  int (*next)(void* ctx);
  void* ctx;
  int operator()() { return next(ctx); }
};

// Draws from the C library's rand(), seeded by the caller.
draw_source_t rand_draws();

// Writes "X=[...]" with rows x cols elements, each r % 100 - 50 for a fresh
// draw r, and a newline; a row count below 1 writes only the head "X=[".
void print_matrix(output_t& out, draw_source_t& draw, char name, int rows, int cols);

// Shuffles a[0..n) in place from the back: for i = n .. 1 draw r and
// exchange positions i - 1 and r % i. Exactly n draws (none when n < 1).
void shuffle_char(draw_source_t& draw, int n, char* a);
void shuffle(draw_source_t& draw, int n, int* a);

// Writes one random instance of the reference solution's input.
void generate_bonus(output_t& out, draw_source_t& draw);
