// The screens as files that read like them, shared with the end-to-end
// tests. Each test target names its folder of fixtures as FIXTURES_DIR.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

inline std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(FIXTURES_DIR) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace testing_support
