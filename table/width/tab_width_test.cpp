/*
 * Checks how the tab width is chosen: environment variables first, then EditorConfig, then project
 * markers in the working directory, then the terminal type, and 8 when nothing else applies. Most
 * tests call DecideTabColumns, which decides afresh, with a made-up environment and real files.
 * The last one goes through TabColumns, whose first answer is kept, so it clears that answer
 * before starting.
 */
#include "table/width/tab_width.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "table/width/tab_decision.h"
#include "tests/support/test_support.h"
#include "tests/support/work_directory_fixture.h"

namespace tessaline::width {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;
using testing::FakeEnv;

using TabWidthTest = WorkDirectoryTest;

struct VariableCase {
  Env env;
  int columns;
};

// The first usable value wins, in the order TABWIDTH, TS, VIM_TABSTOP. Zero, a minus sign, blanks
// or a missing number pass the choice on, while anything above 32, even too long for an integer
// type, becomes 32. So TABWIDTH=0, TS=x, VIM_TABSTOP=6 gives 6.
TEST_F(TabWidthTest, Variables) {
  const std::vector<VariableCase> cases = {
      {{{"TABWIDTH", "4"}}, 4},
      {{{"TABWIDTH", "40"}}, 32},
      {{{"TABWIDTH", "32"}}, 32},
      {{{"TABWIDTH", "1"}}, 1},
      {{{"TABWIDTH", "+3"}}, 3},
      {{{"TABWIDTH", "99999999999999999999999"}}, 32},
      {{{"TABWIDTH", "4"}, {"TS", "5"}}, 4},
      {{{"TABWIDTH", "0"}, {"TS", "5"}}, 5},
      {{{"TABWIDTH", "abc"}, {"TS", "5"}}, 5},
      {{{"TABWIDTH", "-4"}, {"TS", "5"}}, 5},
      {{{"TABWIDTH", " 4"}, {"TS", "5"}}, 5},
      {{{"TABWIDTH", "4 "}, {"TS", "5"}}, 5},
      {{{"TABWIDTH", "+"}, {"TS", "5"}}, 5},
      {{{"TABWIDTH", ""}, {"TS", "5"}}, 5},
      {{{"TABWIDTH", "0"}, {"TS", "x"}, {"VIM_TABSTOP", "6"}}, 6},
      {{{"TS", "7"}, {"VIM_TABSTOP", "6"}}, 7},
      {{{"VIM_TABSTOP", "0"}}, 8},
      {{{"TERM", "vt52"}}, 2},
      {{{"TERM", "VT52-basic"}}, 2},
      {{{"TERM", "xterm"}}, 8},
      {{}, 8},
  };
  for (const VariableCase& c : cases) {
    std::string described;
    for (const auto& [name, value] : c.env) described += " " + name + "=" + value;
    EXPECT_EQ(DecideTabColumns(FakeEnv(c.env)), c.columns) << described;
  }
}

TEST_F(TabWidthTest, VariablesComeBeforeEditorConfig) {
  WriteFile(work_ / ".editorconfig", "indent_size = 3\n");
  EXPECT_EQ(DecideTabColumns(FakeEnv({{"TS", "6"}})), 6);
  // The unusable TS is passed over, so the file's 3 applies, although it stands under no section.
  EXPECT_EQ(DecideTabColumns(FakeEnv({{"TS", "0"}})), 3);
}

TEST_F(TabWidthTest, ProjectMarkers) {
  const char* const names[] = {"Cargo.toml",  "package.json", "Pipfile",   "CMakeLists.txt",
                               "meson.build", "main.py",      "app.js",    "x.ts",
                               "Main.java",   "lib.rs",       "table.cpp", ".py"};
  for (const char* name : names) {
    // A directory for each name, so that a marker from an earlier round cannot produce the 4.
    const fs::path dir = temp_.path() / (std::string("m-") + name);
    fs::create_directory(dir);
    WriteFile(dir / name, "");
    testing::ScopedChdir in(dir);
    // With vt52 the width would be 2 without a marker, so 4 also shows that markers come before
    // the terminal type.
    EXPECT_EQ(DecideTabColumns(FakeEnv({{"TERM", "vt52"}})), 4) << name;
  }
}

TEST_F(TabWidthTest, NoMarker) {
  // "happy", "Results" and "tests" end in an extension but lack its dot.
  const char* const names[] = {"cargo.toml", "main.pyc", "notes.txt", "python",
                               "a.cpp.orig", "Makefile", "happy",     "Results"};
  for (const char* name : names) WriteFile(work_ / name, "");
  fs::create_directory(work_ / "tests");
  fs::create_directory(work_ / "sub");
  // A marker below the working directory does not count.
  WriteFile(work_ / "sub" / "Cargo.toml", "");
  EXPECT_EQ(DecideTabColumns(FakeEnv({{"TERM", "vt52"}})), 2);
  EXPECT_EQ(DecideTabColumns(FakeEnv({{"TERM", "xterm"}})), 8);
}

TEST_F(TabWidthTest, MarkerOfAnyKindAndLinksToExistingTargets) {
  fs::create_directory(work_ / "pom.xml");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 4);
  fs::remove(work_ / "pom.xml");
  // The link's name is a marker, but its target does not exist yet, so the width stays 8.
  fs::create_symlink(work_ / "missing", work_ / "Cargo.toml");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 8);
  WriteFile(work_ / "missing", "");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 4);
}

TEST_F(TabWidthTest, EditorConfigComesBeforeMarkers) {
  WriteFile(work_ / "Cargo.toml", "");
  // Found from work_ although the file lies in middle_, and it outranks the marker in work_
  // itself.
  WriteFile(middle_ / ".editorconfig", "[*.rs]\nindent_size = 7\n");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 7);
}

TEST_F(TabWidthTest, TabColumnsDecidesOnceForAllThreads) {
  testing::ScopedEnv tab_width("TABWIDTH", "5");
  // Forgets a width decided earlier in this process; it must come before the threads start, or
  // they would get the old one.
  SetTabColumnsForTesting(0);
  std::vector<int> results(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    // Takes t by value because the loop goes on changing it; each thread writes only its own
    // element.
    threads.emplace_back([&results, t] { results[t] = TabColumns(); });
  }
  // Joining comes first, so that every result is written before it is read.
  for (std::thread& thread : threads) thread.join();
  for (int result : results) EXPECT_EQ(result, 5);
  // Decided: a changed environment no longer matters.
  testing::ScopedEnv changed("TABWIDTH", "3");
  EXPECT_EQ(TabColumns(), 5);
}

}  // namespace
}  // namespace tessaline::width
