// Test entry of the table library's tests: fixes the width settings and the tab width
// before anything is measured, so that no test depends on the environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "table/width/text_width.h"
#include "tests/support/test_support.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // No Ambiguous character counts two columns; a tab is 8 blanks, decided in a
  // fresh directory so that no EditorConfig file of the checkout takes part.
  ::setenv("TESSALINE_EAST_ASIAN", "0", 1);
  ::setenv("TABWIDTH", "8", 1);
  const tessaline::testing::ScopedTempDir dir;
  const tessaline::testing::ScopedChdir in_dir(dir.path());
  tessaline::width::InitializeWidth();
  return RUN_ALL_TESTS();
}
