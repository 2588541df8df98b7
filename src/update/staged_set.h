#pragma once

// A set of staged files put in place of their targets together: a file that is replaced is
// kept under a hidden name beside it until every rename succeeded, and is put back when one
// fails, so the game folder holds either the whole new set or the whole old one.

#include "base/exclusive_file.h"

#include <vector>

namespace kelp {

// Commits AFiles in order; on a failure what was committed is undone and FileError is raised.
// A folder at a target is never moved aside: the file cannot take its place.
void CommitAll(std::vector<ExclusiveFile>& AFiles);

} // namespace kelp
