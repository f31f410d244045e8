// Small operations on text that several layers share.
#pragma once

#include <string>

// `s` with every `what` replaced by `with`, from left to right; what a
// replacement brings is not searched again.
std::string replace_all(std::string s, const std::string& what, const std::string& with);

// A number as the reports write points and seconds: at most six
// significant digits, no trailing zeros ("%.6g").
std::string short_number(double v);
