// The screens as files that read like them, shared with the end-to-end tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace velmor {

inline std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(VELMOR_FIXTURES) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace velmor
