// Words of a command line as the shell reads them back: for the command
// that replays an instance, which the options and the reports write
// together.
#pragma once

#include <string>

// The word itself when it holds only characters that no shell treats
// specially, else the word in single quotes.
std::string shell_quote(const std::string& word);
