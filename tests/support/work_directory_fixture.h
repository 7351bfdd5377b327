#ifndef TESSALINE_TESTS_SUPPORT_WORK_DIRECTORY_FIXTURE_H_
#define TESSALINE_TESTS_SUPPORT_WORK_DIRECTORY_FIXTURE_H_

// The fixture of the tab width and EditorConfig tests: a fresh working
// directory with room above it for .editorconfig files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "table/width/tab_width.h"
#include "tests/support/test_support.h"

namespace tessaline::width {

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test works in a fresh temporary directory `work_`, nested two levels
// below the temporary directory's root (temp_/middle/work) so that parent
// directories can hold their own .editorconfig files. The tab width is
// undecided again afterwards.
class WorkDirectoryTest : public ::testing::Test {
 protected:
  WorkDirectoryTest() : middle_(temp_.path() / "middle"), work_(middle_ / "work") {
    std::filesystem::create_directories(work_);
    chdir_.emplace(work_);
  }
  ~WorkDirectoryTest() override { SetTabColumnsForTesting(0); }

  testing::ScopedTempDir temp_;
  std::filesystem::path middle_;
  std::filesystem::path work_;
  std::optional<testing::ScopedChdir> chdir_;
};

}  // namespace tessaline::width

#endif  // TESSALINE_TESTS_SUPPORT_WORK_DIRECTORY_FIXTURE_H_
