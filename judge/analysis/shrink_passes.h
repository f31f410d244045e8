// The shrinker's candidates: smaller texts made from an instance by
// cutting it along its structure (structure.h), pass by pass, the largest
// cuts first: all matrices to 1 x 1, canonical white space, all numbers 0
// or 1; then dropping definitions, terms and factors; reducing a size
// shared by several matrices (so that products and sums still fit);
// cutting rows and columns; making numbers small; removing white space;
// renaming to A, B, C; and, for text that fits no structure, dropping
// lines and runs of characters.
#pragma once

#include <string>
#include <vector>

// One pass: its candidates for a text, in the order they are tried.
using shrink_pass_t = std::vector<std::string> (*)(const std::string& text);

// Every pass, in the order the shrinker goes through them.
const std::vector<shrink_pass_t>& shrink_passes();
