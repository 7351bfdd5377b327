// Test entry of the table library: fixes the width settings and the tab width
// before anything is measured, so that no test depends on the environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "table/width/text_width.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // No Ambiguous character counts two columns; a tab is 8 blanks, decided in a
  // fresh directory so that no EditorConfig file of the checkout takes part.
  ::setenv("TESSALINE_EAST_ASIAN", "0", 1);
  ::setenv("TABWIDTH", "8", 1);
  std::string dir_template =
      (std::filesystem::temp_directory_path() / "tessaline-table-XXXXXX").string();
  const char* dir = ::mkdtemp(dir_template.data());
  if (dir != nullptr) std::filesystem::current_path(dir);
  tessaline::width::InitializeWidth();
  const int status = RUN_ALL_TESTS();
  if (dir != nullptr) {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(dir, ignored);
  }
  return status;
}
