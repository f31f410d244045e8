#include "analysis/stack_trace.h"

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool starts(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// "  File "/program/crash.py", line 4, in parse" -> "crash.py, line 4, in parse".
std::string python_place(const std::string& frame) {
  const size_t open = frame.find('"'), close = frame.find('"', open + 1);
  if (open == std::string::npos || close == std::string::npos) return "";
  return base_name(frame.substr(open + 1, close - open - 1)) + frame.substr(close + 1);
}

// After the last "Traceback" line: the innermost frame and the first line
// that starts at the margin, the exception.
std::string python_exception(const std::vector<std::string>& lines) {
  // A syntax error has no "Traceback" line: its frame comes first.
  size_t from = !lines.empty() && starts(lines[0], "  File \"") ? 0 : lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (starts(lines[i], "Traceback (most recent call last):")) from = i;
  if (from == lines.size()) return "";
  std::string place;
  for (size_t i = from; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (starts(l, "  File \"")) place = python_place(l);
    if (i > from && !l.empty() && l[0] != ' ' && l[0] != '\t')
      return place.empty() ? l : l + " (" + place + ")";
  }
  return "";
}

// The frame of an "at" line ("\tat Main.parse(Main.java:12)"), or "".
std::string java_frame(const std::string& line) {
  const size_t a = line.find_first_not_of(" \t");
  return a != std::string::npos && starts(line.substr(a), "at ") ? line.substr(a + 3) : "";
}

// The runtime's own frames ("java.base/java.lang.Integer.parseInt(...)"),
// below the program's.
bool runtime_frame(const std::string& frame) {
  for (const char* p : {"java.", "jdk.", "sun.", "javax."})
    if (starts(frame, p)) return true;
  return false;
}

// "Exception in thread "main" java.lang.X: message", at the program's
// first frame (else the first frame) below it.
std::string java_exception(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!starts(lines[i], "Exception in thread \"")) continue;
    const size_t end = lines[i].find("\" ", 21);
    if (end == std::string::npos) return "";
    const std::string what = lines[i].substr(end + 2);
    std::string first, own;
    for (size_t k = i + 1; k < lines.size() && !java_frame(lines[k]).empty(); ++k) {
      const std::string f = java_frame(lines[k]);
      if (first.empty()) first = f;
      if (own.empty() && !runtime_frame(f)) own = f;
    }
    const std::string at = own.empty() ? first : own;
    return at.empty() ? what : what + " (at " + at + ")";
  }
  return "";
}

}  // namespace

std::string uncaught_exception(const std::string& err) {
  const std::vector<std::string> lines = lines_of(err);
  std::string e = python_exception(lines);
  if (e.empty()) e = java_exception(lines);
  if (e.size() > exception_text_bytes) e = e.substr(0, exception_text_bytes) + "...";
  return e;
}
