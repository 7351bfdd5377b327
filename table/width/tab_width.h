#ifndef TESSALINE_TABLE_WIDTH_TAB_WIDTH_H_
#define TESSALINE_TABLE_WIDTH_TAB_WIDTH_H_

namespace tessaline::width {

// The number of blanks one tab stands for, 1 to 32. Decided on the first call
// (environment, EditorConfig, working directory, terminal type) and fixed for
// the rest of the run. Safe to call from several threads.
int TabColumns();

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_TAB_WIDTH_H_
