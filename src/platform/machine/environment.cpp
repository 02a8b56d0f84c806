#include "platform/machine/environment.h"

#include <cstdlib>

namespace pf {

std::string EnvironmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? value : "";
}

}  // namespace pf
