/*
 * Writes a class's record as lines of a keyword and its value, and reads them back by keyword, in
 * whatever order they come. Settings and student names are escaped on writing and unescaped on
 * reading, so each keeps to one line.
 */
#include "reports/class_info.h"

#include <sstream>

#include "reports/text_report.h"
#include "util/text.h"

std::string class_text(const class_info_t& c, const std::string& key) {
  std::string t = "seed " + std::to_string(c.seed) + "\nsettings " + escaped_line(c.settings) +
                  "\nkey " + key + "\n";
  // A whole class gets no shard line, so parse_class then leaves shard and shards as the caller
  // set them.
  if (c.shards > 1) t += "shard " + std::to_string(c.shard) + " " + std::to_string(c.shards) + "\n";
  t += "instances " + std::to_string(c.instances) + "\n";
  for (const auto& g : c.groups)
    t += "group " + g.name + " " + points_text(g.points) + " " + g.title + "\n";
  for (const auto& s : c.students) t += "student " + escaped_line(s) + "\n";
  return t;
}

bool parse_class(const std::string& text, class_info_t& c, std::string& key) {
  std::istringstream in(text);
  bool seed = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string what;
    w >> what;
    if (what == "seed")
      seed = static_cast<bool>(w >> c.seed);
    else if (what == "key")
      w >> key;
    else if (what == "shard")
      w >> c.shard >> c.shards;
    else if (what == "instances")
      w >> c.instances;
    else if (what == "settings" &&
             !unescaped_line(line.size() > 9 ? line.substr(9) : "", c.settings))
      c.settings.clear();
    else if (what == "group") {
      // Groups and students are appended, so c has to come in without any.
      group_t g;
      w >> g.name >> g.points;
      std::getline(w >> std::ws, g.title);
      c.groups.push_back(g);
    } else if (what == "student") {
      // "student " takes 8 characters: "student Ann Lee" gives "Ann Lee", spaces kept.
      std::string name;
      if (line.size() > 8 && unescaped_line(line.substr(8), name)) c.students.push_back(name);
    }
  }
  return seed;
}
