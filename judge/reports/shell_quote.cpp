/*
 * Quotes words and bytes so that a pasted command line gives them back unchanged.
 */
#include "reports/shell_quote.h"

#include <cctype>
#include <cstdio>

std::string shell_quote(const std::string& word) {
  // An empty word is not plain: it must come out as '' or it would vanish from the line.
  bool plain = !word.empty();
  for (char c : word)
    plain = plain && (isalnum(static_cast<unsigned char>(c)) ||
                      std::string("-_./=:+,@%").find(c) != std::string::npos);
  if (plain) return word;
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string printf_quote(const std::string& bytes) {
  std::string q = "'";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\') {
      q += "\\\\";
    } else if (c == '%') {
      q += "%%";
    } else if (c == '\n') {
      q += "\\n";
    } else if (c >= 32 && c < 127 && c != '\'' && !(i == 0 && c == '-')) {
      q += static_cast<char>(c);
    } else {
      // Three digits every time, so that a digit after the escape is not read into it: byte 1
      // followed by "2" gives \0012.
      char octal[8];
      snprintf(octal, sizeof octal, "\\%03o", c);
      q += octal;
    }
  }
  return q + "'";
}
