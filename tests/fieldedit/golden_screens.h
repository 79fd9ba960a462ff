// Golden screens for the dialogue tests: a key script's <screen NAME> items write dumps
// into a scratch folder, and each is compared with tests/golden/fieldedit/NAME.{txt,attr}.
// With TARNO_UPDATE_GOLDEN=1 in the environment the dumps replace the golden copies.
#ifndef TARNO_TESTS_FIELDEDIT_GOLDEN_SCREENS_H_
#define TARNO_TESTS_FIELDEDIT_GOLDEN_SCREENS_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarno::testing_golden {

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh scratch folder for one test's dumps.
inline std::string ScratchDir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tarno-golden-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline void ExpectGolden(const std::string& scratch, const std::string& name) {
  const std::filesystem::path golden_dir = TARNO_GOLDEN_DIR;
  const bool update = std::getenv("TARNO_UPDATE_GOLDEN") != nullptr;
  for (const char* ext : {".txt", ".attr"}) {
    const auto got_path = std::filesystem::path(scratch) / (name + ext);
    const auto want_path = golden_dir / (name + ext);
    ASSERT_TRUE(std::filesystem::exists(got_path)) << "no dump " << got_path;
    const std::string got = ReadWhole(got_path);
    if (update) {
      std::ofstream(want_path, std::ios::binary) << got;
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(want_path)) << "no golden copy " << want_path;
    EXPECT_EQ(got, ReadWhole(want_path))
        << "screen " << name << ext << " differs from " << want_path;
  }
}

}  // namespace tarno::testing_golden

#endif  // TARNO_TESTS_FIELDEDIT_GOLDEN_SCREENS_H_
