// The process's own environment, read as the door reads every variable:
// one that is unset reads as empty, so "set to nothing" and "not set" are
// the same to every caller.
#pragma once

#include <string>

namespace pf {

std::string EnvironmentValue(const std::string& name);

}  // namespace pf
