/*
 * Replaces substrings in place and formats numbers compactly: short_number(1234567) gives
 * "1.23457e+06".
 */
#include "util/text.h"

#include <cstdio>

std::string replace_all(std::string s, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += with.size())
    s.replace(at, what.size(), with);
  return s;
}

std::string short_number(double v) {
  char b[32];
  snprintf(b, sizeof b, "%.6g", v);
  return b;
}
