/*
 * Turns text into forms that fit reports and line-based records. Shortening a long text takes two
 * cut points, one found by counting lines from the front and one from the back, each held to a
 * byte limit, and puts a marker in place of what lies between. One-line output copies valid UTF-8
 * and escapes what would break the line, while record escaping leaves high bytes alone and has an
 * inverse that restores the value.
 */
#include "util/text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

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

size_t utf8_length(const std::string& s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = at(0);
  const size_t n = c >= 0xc2 && c <= 0xdf   ? 2
                   : c >= 0xe0 && c <= 0xef ? 3
                   : c >= 0xf0 && c <= 0xf4 ? 4
                                            : 0;
  // The length check comes first, so the continuation bytes read below lie within the string.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((at(k) & 0xc0) != 0x80) return 0;
  // The second byte's range where the first allows less than 80..bf.
  const unsigned char second = at(1);
  if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second > 0x9f) ||
      (c == 0xf0 && second < 0x90) || (c == 0xf4 && second > 0x8f))
    return 0;
  return n;
}

namespace {

// `at` moved back to the start of the UTF-8 character it falls in.
size_t char_boundary(const std::string& s, size_t at) {
  // A valid character has at most three continuation bytes, so three steps back reach its start.
  for (size_t back = 0;
       back < 3 && at > 0 && at < s.size() && (static_cast<unsigned char>(s[at]) & 0xc0) == 0x80;
       ++back)
    --at;
  return at;
}

// The end of the first `lines` lines of s, at most `bytes` in.
size_t head_end(const std::string& s, size_t lines, size_t bytes) {
  size_t end = 0;
  for (size_t n = 0; n < lines && end < s.size(); ++n) {
    const size_t nl = s.find('\n', end);
    end = nl == std::string::npos ? s.size() : nl + 1;
  }
  return end > bytes ? char_boundary(s, bytes) : end;
}

// The start of the last `lines` lines of s, at most `bytes` from its end.
size_t tail_start(const std::string& s, size_t lines, size_t bytes) {
  size_t start = s.size();
  for (size_t n = 0; n < lines && start > 0; ++n) {
    // The search starts before the newline that ends the current line: for "a\nb\n", start 4
    // searches back from index 2, finds 1 and moves to 2.
    const size_t nl = start >= 2 ? s.rfind('\n', start - 2) : std::string::npos;
    start = nl == std::string::npos ? 0 : nl + 1;
  }
  if (s.size() - start > bytes) start = char_boundary(s, s.size() - bytes);
  return start;
}

}  // namespace

std::string excerpt(const std::string& text, size_t lines, size_t bytes) {
  size_t count = 0;
  for (char c : text) count += c == '\n';
  if (text.size() <= bytes && count <= lines) return text;
  // The front takes the rounding: 10 lines give 7 and 3, and a limit below 3 lines keeps nothing
  // of the end.
  const size_t head = head_end(text, lines - lines / 3, bytes - bytes / 3);
  size_t tail = tail_start(text, lines / 3, bytes / 3);
  if (tail < head) tail = head;
  std::string cut = "[... " + std::to_string(tail - head) + " bytes cut ...]\n";
  // After a head cut inside a line, this newline keeps the marker on a line of its own.
  if (head > 0 && text[head - 1] != '\n') cut = "\n" + cut;
  return text.substr(0, head) + cut + text.substr(tail);
}

std::string one_line(const std::string& text, size_t bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < text.size(); ++i) {
    // Checked before each character, so the last one or its escape may pass the limit by up to
    // three bytes.
    if (s.size() >= bytes) return s + "...";
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (const size_t n = c >= 0x80 ? utf8_length(text, i) : 0) {
      s.append(text, i, n);
      i += n - 1;
    } else if (c == '\\') {
      s += "\\\\";
    } else if (c == '\n') {
      s += "\\n";
    } else if (c < 32 || c >= 127) {
      s += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

std::string escaped_line(const std::string& value) {
  static const char hex[] = "0123456789abcdef";
  std::string e;
  for (unsigned char c : value) {
    if (c == '\\')
      e += "\\\\";
    else if (c == '\n')
      e += "\\n";
    else if (c < 32 || c == 127)
      e += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    else
      e += static_cast<char>(c);
  }
  return e;
}

// On false, v holds what was decoded before the bad escape.
bool unescaped_line(const std::string& s, std::string& v) {
  v.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      v += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    if (s[i] == '\\') {
      v += '\\';
    } else if (s[i] == 'n') {
      v += '\n';
    } else if (s[i] == 'x' && i + 2 < s.size() && isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      // Exactly two digits are taken, so \x0a1 gives a newline and then the character 1.
      v += static_cast<char>(strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}
