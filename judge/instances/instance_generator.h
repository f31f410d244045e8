// The judge's random instances. Unlike the canonical form that the
// program's own generator writes, they cover the whole input language:
// blanks and tabs wherever they are allowed, white space of every kind
// inside the brackets (numbers over several lines), lines of blanks ending
// the definitions, newlines before operators and after the last name, an
// expression without a final newline, unused and repeated definitions,
// all 26 letters, empty matrices, signs and leading zeros, values at and
// beyond the 32-bit limits, sizes up to 30 x 30 (now and then larger),
// sums and products of up to four terms and three factors, and about one
// instance in seven malformed in one of many ways (see instance_generator.cpp).
//
// Sizes grow with the instance number: the first instances hold 1 x 1
// matrices only, so that the first failures found are already small.
#pragma once

#include <cstdint>
#include <string>

// Instance `index` of `seed`: the same text on every platform.
std::string generate_instance(uint64_t seed, uint64_t index);
