/*
 * Quotes one word for the shell. An empty word becomes '', as it would otherwise vanish, and it's
 * becomes 'it'\''s'.
 */
#include "reports/shell_quote.h"

#include <cctype>

std::string shell_quote(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word)
    plain = plain && (isalnum(static_cast<unsigned char>(c)) ||
                      std::string("-_./=:+,@%").find(c) != std::string::npos);
  if (plain) return word;
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
