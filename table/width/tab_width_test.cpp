#include "table/width/tab_width.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace tessaline::width {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;
using testing::FakeEnv;

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test works in a fresh temporary directory `work_`, nested two levels
// below the temporary directory's root (top_/middle/work) so that parent
// directories can hold their own .editorconfig files.
class TabWidthTest : public ::testing::Test {
 protected:
  TabWidthTest() : middle_(temp_.path() / "middle"), work_(middle_ / "work") {
    fs::create_directories(work_);
    chdir_.emplace(work_);
  }
  ~TabWidthTest() override { SetTabColumnsForTesting(0); }

  testing::ScopedTempDir temp_;
  fs::path middle_;
  fs::path work_;
  std::optional<testing::ScopedChdir> chdir_;
};

struct VariableCase {
  Env env;
  int columns;
};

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
  EXPECT_EQ(DecideTabColumns(FakeEnv({{"TS", "0"}})), 3);
}

struct EditorConfigCase {
  const char* text;
  int columns;  // 8: the file yields nothing
};

TEST_F(TabWidthTest, EditorConfigFile) {
  const EditorConfigCase cases[] = {
      {"indent_size = 3\n[*.py]\ntab_width = 5\n", 5},
      {"indent_size = 3\n", 3},
      {"[*]\nindent_size = tab\ntab_width = 2\n", 2},
      {"[*]\nindent_size = 40\n", 32},
      {"[*]\nindent_size = 2147483647\n", 32},
      {"[*]\nindent_size = 2147483648\n", 8},  // out of range: skipped
      {"[*]\nindent_size = 0\ntab_width = -1\n", 8},
      {"[*]\nindent_size = +6\n", 6},
      {"[*]\nIndent_Size = 6\n", 8},  // keys are case-sensitive
      {"[*]\nindent_style = tab\n", 8},
      {"[*]\n  tab_width=7  \r\n", 7},
      {"[*]\ntab_width = 7 # comment\n", 8},
      {"[*]\ntab_width\n", 8},
      {"[*]\n# tab_width = 3\n; tab_width = 4\n", 8},
      {"[Makefile]\nindent_size = 3\n", 3},  // outside: fallback
      {"[Makefile]\nindent_size = 3\n[*.js]\nindent_size = 5\n", 5},
      {"tab_width = 3\n[Makefile]\nindent_size = 6\n", 3},  // first fallback
      // "[*.{js,py}]" has no full stop followed by an extension.
      {"[*.{js,py}]\nindent_size = 3\n", 3},
      {"[*.{js,py}]\nindent_size = 3\n[lib/**.rs]\nindent_size = 5\n", 5},
      {"[*.cpp]\nindent_size = 6\n", 6},
      {"[*.tsx]\nindent_size = 6\n", 6},  // contains ".ts"
      {"[*.PY]\nindent_size = 6\n[*.txt]\nindent_size = 7\n", 6},
      {"[**]\nindent_size = 9\n[*]\nindent_size = 5\n", 5},
      {"[*.py\nindent_size = 6\n", 6},  // no section: fallback
      {"[]\nindent_size = 6\n[*]\nindent_size = 4\n", 4},
      {"", 8},
      {"tab_width = 4", 4},  // no final line feed
  };
  for (const EditorConfigCase& c : cases) {
    WriteFile(work_ / ".editorconfig", c.text);
    EXPECT_EQ(DecideTabColumns(FakeEnv({})), c.columns) << c.text;
  }
}

TEST_F(TabWidthTest, LongLineEndsTheReading) {
  const std::string limit(64 * 1024, 'x');
  WriteFile(work_ / ".editorconfig", "indent_size = 3\n" + limit + "\n[*]\ntab_width = 5\n");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 5);
  WriteFile(work_ / ".editorconfig", "indent_size = 3\n" + limit + "x\n[*]\ntab_width = 5\n");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 3);
}

TEST_F(TabWidthTest, ParentDirectoriesOnlyWhenNearerFilesYieldNothing) {
  WriteFile(temp_.path() / ".editorconfig", "[*]\nindent_size = 6\n");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 6);
  WriteFile(middle_ / ".editorconfig", "indent_style = space\n");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 6);
  WriteFile(work_ / ".editorconfig", "[*]\ntab_width = 3\n");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 3);
  // A directory in place of the file cannot be read as one.
  fs::remove(work_ / ".editorconfig");
  fs::create_directory(work_ / ".editorconfig");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 6);
}

TEST_F(TabWidthTest, FileThatCannotBeOpenedYieldsNothing) {
  WriteFile(temp_.path() / ".editorconfig", "indent_size = 6\n");
  fs::create_symlink(work_ / "missing", work_ / ".editorconfig");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 6);
}

TEST_F(TabWidthTest, OnlyTheFirstMebibyteIsRead) {
  // Comment lines of 1 KiB, then a usable section: read when it starts within
  // the first MiB of the file, not when it starts after it.
  std::string comment(1024, 'x');
  comment.front() = '#';
  comment.back() = '\n';
  for (const auto& [comments, columns] : {std::pair{1023, 5}, std::pair{1024, 8}}) {
    std::string text;
    for (int i = 0; i < comments; ++i) text += comment;
    WriteFile(work_ / ".editorconfig", text + "[*]\ntab_width = 5\n");
    EXPECT_EQ(DecideTabColumns(FakeEnv({})), columns) << comments << " comment lines";
  }
}

// An .editorconfig that is no regular file (anyone may leave one in /tmp,
// above every working directory under it) yields nothing, at once, and the
// search goes on upward. Each is tried in a child process under an alarm, so
// that a read that blocks or never ends fails the test instead of stalling it.
TEST_F(TabWidthTest, EditorConfigThatIsNoRegularFileYieldsNothing) {
  WriteFile(temp_.path() / ".editorconfig", "[*]\nindent_size = 6\n");
  constexpr unsigned kAlarmSeconds = 20;
  const fs::path file = work_ / ".editorconfig";
  struct Hostile {
    const char* what;
    void (*make)(const fs::path& file);
  };
  const Hostile cases[] = {
      {"FIFO without a writer", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"link to /dev/urandom", [](const fs::path& f) { fs::create_symlink("/dev/urandom", f); }},
      {"link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
      {"link to /dev/stdin", [](const fs::path& f) { fs::create_symlink("/dev/stdin", f); }},
      {"directory", [](const fs::path& f) { fs::create_directory(f); }},
  };
  for (const Hostile& c : cases) {
    c.make(file);
    EXPECT_EXIT(
        {
          // Standard input a pipe that stays open and empty: reading it waits.
          int ends[2];
          if (::pipe(ends) != 0 || ::dup2(ends[0], STDIN_FILENO) < 0) std::_Exit(100);
          ::alarm(kAlarmSeconds);
          std::_Exit(DecideTabColumns(FakeEnv({})));
        },
        ::testing::ExitedWithCode(6), "")
        << c.what;
    fs::remove(file);
  }
}

TEST_F(TabWidthTest, RootDirectoryReadsNoFile) {
  chdir_.emplace("/");
  // Whatever "/.editorconfig" holds, "/" has no markers of its own in a
  // sane system; the result must come from TERM.
  const bool has_marker = fs::exists("/package.json") || fs::exists("/CMakeLists.txt");
  if (has_marker) GTEST_SKIP() << "the root directory holds a project marker";
  EXPECT_EQ(DecideTabColumns(FakeEnv({{"TERM", "vt52"}})), 2);
}

TEST_F(TabWidthTest, ProjectMarkers) {
  const char* const names[] = {"Cargo.toml",  "package.json", "Pipfile",   "CMakeLists.txt",
                               "meson.build", "main.py",      "app.js",    "x.ts",
                               "Main.java",   "lib.rs",       "table.cpp", ".py"};
  for (const char* name : names) {
    const fs::path dir = temp_.path() / (std::string("m-") + name);
    fs::create_directory(dir);
    WriteFile(dir / name, "");
    testing::ScopedChdir in(dir);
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
  WriteFile(work_ / "sub" / "Cargo.toml", "");
  EXPECT_EQ(DecideTabColumns(FakeEnv({{"TERM", "vt52"}})), 2);
  EXPECT_EQ(DecideTabColumns(FakeEnv({{"TERM", "xterm"}})), 8);
}

TEST_F(TabWidthTest, MarkerOfAnyKindAndLinksToExistingTargets) {
  fs::create_directory(work_ / "pom.xml");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 4);
  fs::remove(work_ / "pom.xml");
  fs::create_symlink(work_ / "missing", work_ / "Cargo.toml");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 8);
  WriteFile(work_ / "missing", "");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 4);
}

TEST_F(TabWidthTest, EditorConfigComesBeforeMarkers) {
  WriteFile(work_ / "Cargo.toml", "");
  WriteFile(middle_ / ".editorconfig", "[*.rs]\nindent_size = 7\n");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 7);
}

TEST_F(TabWidthTest, TabColumnsDecidesOnceForAllThreads) {
  testing::ScopedEnv tab_width("TABWIDTH", "5");
  SetTabColumnsForTesting(0);
  std::vector<int> results(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&results, t] { results[t] = TabColumns(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (int result : results) EXPECT_EQ(result, 5);
  // Decided: a changed environment no longer matters.
  testing::ScopedEnv changed("TABWIDTH", "3");
  EXPECT_EQ(TabColumns(), 5);
}

}  // namespace
}  // namespace tessaline::width
