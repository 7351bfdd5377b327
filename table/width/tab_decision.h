#ifndef TESSALINE_TABLE_WIDTH_TAB_DECISION_H_
#define TESSALINE_TABLE_WIDTH_TAB_DECISION_H_

#include "util/environment.h"

namespace tessaline::width {

// The tab width decided from `env` and the file system, 1 to 32: TABWIDTH,
// TS, VIM_TABSTOP (read through `env`), then the .editorconfig files from the
// working directory upward (never "/.editorconfig"), then the project markers
// in the working directory, then TERM; 8 when none decides. The .editorconfig
// files are read as SearchEditorConfig (editorconfig.h) says: regular files
// only, opened without waiting, the first MiB of each and a bounded search in
// all. May throw std::bad_alloc.
int DecideTabColumns(const util::EnvLookup& env);

// The tab width of the run, which TabColumns (tab_width.h) returns.
class TabColumnsMemo {
 public:
  // The kept width, which the first call decides (DecideTabColumns with the
  // real environment) and every later call returns; 8 when memory runs out
  // while deciding. Never throws. Safe to call from several threads: a
  // caller arriving while another decides waits for its result.
  static int Get();

 private:
  // The width library's test support, which fixes the width between tests
  // (table/width/testing/width_testing.h).
  friend class WidthTestAccess;
  // Replaces the kept width; 0: undecided, so the next Get decides again.
  static void Set(int columns);
};

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_TAB_DECISION_H_
