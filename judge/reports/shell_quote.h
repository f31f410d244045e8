// Words of a command line as the shell reads them back: for the command
// that replays an instance, which the options and the reports write
// together; and bytes as a format of printf that writes them back.
#pragma once

#include <string>

// The word itself when it holds only characters that no shell treats
// specially, else the word in single quotes.
std::string shell_quote(const std::string& word);

// A format for printf, in single quotes, that writes exactly `bytes`: a
// printable byte as it is (a backslash doubled, % as %%), a newline as \n,
// a quote, a leading '-' and every other byte as \NNN in octal. The
// result holds no newline, so that the line it stands on can be pasted.
std::string printf_quote(const std::string& bytes);
