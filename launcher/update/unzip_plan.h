// Where each entry of an archive is written, decided before anything is: a
// package is outside input, and one entry whose name would leave "PatchTemp"
// refuses the whole package.
#pragma once

#include <string>
#include <vector>

#include "common/tstring.h"

struct UnzipTarget {
  _tstringA entry;   // the name as stored
  _tstringA target;  // launcher path
};

struct UnzipPlan {
  std::vector<UnzipTarget> targets;  // in archive order
  _tstringA refused;                 // the first unsafe name; empty when none
};

// With an empty `destination` each entry goes to `patchTemp` + its name, lower
// case, '/' turned into '\\'; otherwise every entry goes to `destination`.
// Names are checked in both cases, so a refused name empties the plan.
UnzipPlan PlanUnzip(const std::vector<_tstringA>& names, const _tstringA& destination,
                    const _tstringA& patchTemp);
