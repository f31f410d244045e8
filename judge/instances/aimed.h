// The graded set: instances aimed at one construct each, in named groups.
// Every instance of a group is a plain input with one construct of the
// group's own added: a `+` sign, a letter beyond the first few, a
// carriage return, an empty matrix, a product after a sum, a size
// mismatch... The plain input, the core every group shares, holds no
// construct that a known fault of another group reads otherwise: 1 x 1
// matrices named from the first letters, of the values 2 to 9, one
// definition a line without blanks, and an expression of a first term of
// one or two factors and at most one more name added or subtracted, on
// one line with its newline. (The catalogue of faults, analysis/
// catalogue.h, names the groups each fault may cost; its test checks
// every group's instances against it.) A group of inputs to reject also
// holds an accepted look-alike, so that a program that rejects
// everything, or writes nothing, earns none of it.
//
// The set is made from the seed and the number of instances per group
// alone: the same for every program judged with them, on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An instance of the graded set in the making (aimed.cpp's own).
class aimer_t;

// One group of the graded set, the one place to add a group: its name (a
// word), its points by default, what it aims at, and its maker, which
// makes instance `index` of the group (`format`, judged on every
// instance instead, has none). docs/class.md's table, the examples'
// groups and the Classroom workflow's tests follow it (groups_test.cpp).
// A new column goes last.
struct aim_t {
  const char* name;
  double points;
  const char* title;
  std::string (*make)(aimer_t& a, uint64_t index);
};

// The side of the largest matrix that every program should read: the
// group `large` has a row count, a column count or both above it, the
// group `time` is made of matrices of this side, and the diagnosis cuts a
// failing instance down to it.
constexpr int usual_side = 10;

// Every group, in the order the reports show them (100 points in all).
const std::vector<aim_t>& aims();

// The groups judged on the form of every run whose content was right:
// the exact result line of an accepted input, and the error report of a
// rejected one.
constexpr const char* format_group = "format";
constexpr const char* error_report_group = "error-report";

// The most numbers an instance outside `large` and `time` defines: a
// program slow on more fails those two alone.
constexpr size_t aimed_core_numbers = 12;

// Instance `index` (from 0) of the group `aim` for `seed`.
std::string aimed_instance(const std::string& aim, uint64_t seed, uint64_t index);
