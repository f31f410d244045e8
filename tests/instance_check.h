// Checks one generated instance against the generator's rules and against
// the solution mode: shape and names, sizes and elements, definition order,
// and the result (compared with an independent evaluation).
#pragma once

#include <string>

struct instance_report {
  std::string fault;         // empty when the instance and its result are right
  bool random_size = false;  // some operand has a size its operator does not ask for
  bool accepted = false;     // the solution mode wrote a result
};

// Runs the solution mode in process on `text` (releasing the table after).
instance_report check_instance(const std::string& text);

// The instance that generate_bonus writes after srand(seed).
std::string generate_with_seed(unsigned seed);
