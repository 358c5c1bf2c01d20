// Writes a merged data file: the base's lines outside every group as they
// stand, the merged groups' lines, every line ended as the base's lines end.
// The file is written under a temporary name beside OUT and renamed to OUT
// only when it is whole, so OUT is never left half-written.
#pragma once

#include <string>
#include <vector>

#include "tools/brenmoth-table/table.h"
#include "tools/brenmoth-table/table_merge.h"

namespace brenmoth::table {

// "" when written, else "PATH: error: what went wrong (what to do)".
std::string WriteMergedFile(const std::string& outPath, const Table& base,
                            const MergeResult& merged);

}  // namespace brenmoth::table
