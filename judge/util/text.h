// Small operations on text that several layers share: replacement, the
// numbers as the reports write them, UTF-8, the excerpt of a long text,
// and the escapes of the judge's line-based records.
#pragma once

#include <cstddef>
#include <string>

// `s` with every `what` replaced by `with`, from left to right; what a
// replacement brings is not searched again.
std::string replace_all(std::string s, const std::string& what, const std::string& with);

// A number as the reports write points and seconds: at most six
// significant digits, no trailing zeros ("%.6g").
std::string short_number(double v);

// The length of the valid UTF-8 character of two to four bytes at s[i]
// (no overlong form, no surrogate, nothing above U+10FFFF), or 0.
size_t utf8_length(const std::string& s, size_t i);

// What the reports keep of a text that a program or a student controls:
// the text itself when it has at most `lines` lines and `bytes` bytes;
// otherwise its first lines and its last ones (about two thirds and one
// third of each bound; a line too long for its share cut within it, on a
// character's boundary), with a line "[... N bytes cut ...]" between them.
std::string excerpt(const std::string& text, size_t lines, size_t bytes);

// A text on one line of at most `bytes` bytes (about): control bytes as
// \xNN (a newline as \n), a backslash doubled, bytes of valid UTF-8 as
// they are and the others as \xNN, and "..." where it was cut. For names
// and diagnoses on the console and in one cell.
std::string one_line(const std::string& text, size_t bytes);

// The value of a "KEY VALUE" line of the judge's records (record.txt,
// class.txt): a backslash doubled, a newline as \n, other control bytes
// as \xNN; and back, false when the value is not one.
//   value = { char | '\\' ( '\\' | 'n' | 'x' hex hex ) }
std::string escaped_line(const std::string& value);
bool unescaped_line(const std::string& line, std::string& value);
