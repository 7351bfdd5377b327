#include "table/width/editorconfig.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "table/width/tab_decision.h"
#include "tests/support/heap_hooks.h"
#include "tests/support/test_support.h"
#include "tests/support/work_directory_fixture.h"
#include "util/fd.h"
#include "util/write.h"

namespace tessaline::width {
namespace {

namespace fs = std::filesystem;
using testing::FakeEnv;

// Most tests ask the whole decision (DecideTabColumns) in the fixture's
// working directory, where no variable is set and no project marker lies: 8
// there means that the .editorconfig files yield nothing.
using EditorConfigTest = WorkDirectoryTest;

// `size` bytes of comment lines of about 1000 bytes each, ending in a line
// feed: a file that yields nothing.
std::string CommentLines(std::size_t size) {
  std::string text(size, '#');
  for (std::size_t at = 1000; at < size; at += 1000) text[at] = '\n';
  if (size > 0) text.back() = '\n';
  return text;
}

// The exit status of a child that searched: the value found, or 0 for none.
int SearchedValue() {
  const std::optional<std::int64_t> value = SearchEditorConfig();
  return value ? static_cast<int>(*value) : 0;
}

// In a child: SearchedValue as an unprivileged user, since the superuser
// may read and search any directory; 100 when the user cannot be changed.
int SearchedValueAsNobody() {
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
    return 100;
  }
  return SearchedValue();
}

struct EditorConfigCase {
  const char* text;
  int columns;  // 8: the file yields nothing
};

TEST_F(EditorConfigTest, EditorConfigFile) {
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

TEST_F(EditorConfigTest, LongLineEndsTheReading) {
  const std::string limit(64 * 1024, 'x');
  WriteFile(work_ / ".editorconfig", "indent_size = 3\n" + limit + "\n[*]\ntab_width = 5\n");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 5);
  WriteFile(work_ / ".editorconfig", "indent_size = 3\n" + limit + "x\n[*]\ntab_width = 5\n");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 3);
}

TEST_F(EditorConfigTest, ParentDirectoriesOnlyWhenNearerFilesYieldNothing) {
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

TEST_F(EditorConfigTest, FileThatCannotBeOpenedYieldsNothing) {
  WriteFile(temp_.path() / ".editorconfig", "indent_size = 6\n");
  fs::create_symlink(work_ / "missing", work_ / ".editorconfig");
  EXPECT_EQ(DecideTabColumns(FakeEnv({})), 6);
}

TEST_F(EditorConfigTest, OnlyTheFirstMebibyteIsRead) {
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

// A file longer than 1 MiB is read as far as its last line feed within the
// first MiB: a line cut there is never used in part.
TEST_F(EditorConfigTest, ALineCutAtTheFirstMebibyteIsDropped) {
  constexpr std::size_t kMebibyte = 1024 * 1024;
  struct Case {
    std::string end;  // the last bytes; comments fill the file before them
    std::size_t size;
    int columns;
  };
  const Case cases[] = {
      {"[*]\ntab_width = 16\n", kMebibyte, 16},
      {"[*]\ntab_width = 16", kMebibyte, 16},       // no final line feed
      {"[*]\ntab_width = 16\n", kMebibyte + 2, 8},  // cut inside "16"
      {"[*]\ntab_width = 16\n", kMebibyte + 1, 8},  // its end not seen
      {"[*]\ntab_width = 2\ntab_width = 16", kMebibyte + 1, 2},
      {"tab_width = 16\n", kMebibyte + 2, 8},  // outside any section
  };
  for (const Case& c : cases) {
    std::string text(c.size - c.end.size(), '#');
    for (std::size_t at = 1000; at < text.size(); at += 1000) text[at] = '\n';
    text.back() = '\n';
    WriteFile(work_ / ".editorconfig", text + c.end);
    EXPECT_EQ(DecideTabColumns(FakeEnv({})), c.columns) << c.size << " bytes ending in " << c.end;
  }
}

// The whole search reads at most 4 MiB: with four files of 1 MiB that yield
// nothing below it, a file that would yield a value is never read; with three,
// it is.
TEST_F(EditorConfigTest, TheSearchReadsAtMostFourMebibytesInAll) {
  const std::string comments = CommentLines(1024 * 1024);
  WriteFile(work_ / ".editorconfig", "[*]\ntab_width = 5\n");
  for (const auto& [levels, columns] : {std::pair{3, 5}, std::pair{4, 8}}) {
    fs::path directory = work_;
    for (int level = 0; level < levels; ++level) {
      directory /= "level";
      fs::create_directory(directory);
      WriteFile(directory / ".editorconfig", comments);
    }
    testing::ScopedChdir in(directory);
    EXPECT_EQ(DecideTabColumns(FakeEnv({})), columns) << levels << " files of 1 MiB below";
    fs::remove_all(work_ / "level");
  }
}

// Five files of 768 KiB that yield nothing leave 256 KiB of the budget, less
// the six directories looked in, for the sixth, which is read only that far;
// and the search ends there, also when the part read yields nothing: the
// file above, which would give 3, is never read.
TEST_F(EditorConfigTest, TheBudgetCanRunOutInsideAFile) {
  constexpr std::size_t kKibibyte = 1024;
  // What is left once the six directories are paid for too.
  constexpr std::size_t kLeft = 256 * kKibibyte - 6 * kEditorConfigDirectoryCost;
  const std::string relevant = "[*]\ntab_width = 16\n";
  struct Case {
    std::string text;  // the sixth file
    int columns;
  };
  const Case cases[] = {
      {CommentLines(200 * kKibibyte) + relevant, 16},
      {CommentLines(300 * kKibibyte) + relevant, 8},           // beyond the budget
      {CommentLines(kLeft - 8) + relevant, 8},                 // "tab_width = 16" cut
      {CommentLines(kLeft - relevant.size()) + relevant, 16},  // ends at the cut
      {CommentLines(300 * kKibibyte), 8},
      {CommentLines(100 * kKibibyte), 3},  // the budget lasts
  };
  WriteFile(work_ / ".editorconfig", "[*]\ntab_width = 3\n");
  fs::path directory = work_ / "sixth";
  fs::create_directory(directory);
  const fs::path sixth = directory / ".editorconfig";
  const std::string comments = CommentLines(768 * kKibibyte);
  for (int level = 0; level < 5; ++level) {
    directory /= "level";
    fs::create_directory(directory);
    WriteFile(directory / ".editorconfig", comments);
  }
  testing::ScopedChdir in(directory);
  for (const Case& c : cases) {
    WriteFile(sixth, c.text);
    EXPECT_EQ(DecideTabColumns(FakeEnv({})), c.columns) << c.text.size() << " bytes";
  }
}

// Each directory looked in counts against the budget, files or none: with
// the file that gives 5 read from the working directory, the search finds it
// as many levels below as the budget pays for, and not one level deeper. The
// levels lie deeper than any path can name.
TEST_F(EditorConfigTest, EachDirectoryLookedInCountsAgainstTheBudget) {
  const std::string text = "[*]\ntab_width = 5\n";
  WriteFile(work_ / ".editorconfig", text);
  // Levels below work_, and work_ itself, each paid for; then the file.
  const std::size_t directories_paid =
      (kMaxEditorConfigSearchBytes - text.size()) / kEditorConfigDirectoryCost;
  const int most = static_cast<int>(directories_paid) - 1;
  const DirectoryChain chain(work_, most + 1);
  ASSERT_GE(chain.deepest(), 0);
  const util::ScopedFd above(::openat(chain.deepest(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
  const auto search_from = [](int directory) {
    return testing::InChild(
        [directory] { return ::fchdir(directory) == 0 ? SearchedValue() : 100; });
  };
  EXPECT_EQ(search_from(above.get()), 5) << most << " levels below";
  EXPECT_EQ(search_from(chain.deepest()), 0) << most + 1 << " levels below";
}

// Each .editorconfig that is a symbolic link counts against the budget
// before it is followed: here every level's file is a link into a chain of
// 40 links that ends at nothing, which the kernel resolves link by link (and
// a chain of long links costs it milliseconds) and which reads no byte. The
// working directory's file, a link to a regular file, is read if the budget
// still pays for it, and not one level deeper.
TEST_F(EditorConfigTest, EachLinkFollowedCountsAgainstTheBudget) {
  const fs::path chain = temp_.path() / "chain";
  fs::create_directory(chain);
  constexpr int kChainLinks = 40;
  for (int i = 0; i < kChainLinks; ++i) {
    fs::create_symlink("link" + std::to_string(i + 1), chain / ("link" + std::to_string(i)));
  }
  const std::string text = "[*]\ntab_width = 5\n";
  WriteFile(temp_.path() / "real", text);
  fs::create_symlink(temp_.path() / "real", work_ / ".editorconfig");
  const std::size_t level_cost = kEditorConfigDirectoryCost + kEditorConfigLinkCost;
  const auto most =
      static_cast<int>((kMaxEditorConfigSearchBytes - level_cost - text.size()) / level_cost);
  fs::path directory = work_;
  for (int level = 1; level <= most + 1; ++level) {
    directory /= "level";
    fs::create_directory(directory);
    fs::create_symlink(chain / "link0", directory / ".editorconfig");
    if (level < most) continue;
    testing::ScopedChdir in(directory);
    EXPECT_EQ(DecideTabColumns(FakeEnv({})), level == most ? 5 : 8) << level << " levels below";
  }
}

// A step up costs the same at any depth: the search goes from directory to
// directory by descriptors and names no path. Here the working directory
// lies 200 levels of 256 bytes deep, its path (51 KB) far beyond what a
// system call takes. A path built for each level allocated some 35 MB on the
// way up; the search allocates only for the files it reads. The deepest file
// is read although no path can name it, and so is the one above the chain.
TEST_F(EditorConfigTest, ADeepWorkingDirectoryCostsTheSameAtEveryLevel) {
  constexpr int kLevels = 200;
  constexpr std::size_t kMostAllocated = 64 * 1024;
  const DirectoryChain chain(work_, kLevels);
  ASSERT_GE(chain.deepest(), 0);
  WriteFile(work_ / ".editorconfig", "[*]\ntab_width = 5\n");
  // The exit status: the value found, plus kCostly when finding it allocated
  // too much.
  constexpr int kCostly = 200;
  const auto search_allocating = [&chain] {
    if (::fchdir(chain.deepest()) != 0) return 100;
    testing::ResetHeapCounts();
    const int value = SearchedValue();
    return testing::HeapAllocated() < kMostAllocated ? value : kCostly + value;
  };
  EXPECT_EQ(testing::InChild(search_allocating), 5);
  ASSERT_TRUE(chain.WriteEditorConfig("[*]\ntab_width = 7\n"));
  EXPECT_EQ(testing::InChild(search_allocating), 7);
}

// The search holds at most two descriptors at once (a directory, and the file
// or the parent it opens): given only the numbers 3 and 4, it still reads a
// file at every level. And it leaves none open, whether it found a value or
// went up to the root.
TEST_F(EditorConfigTest, TheSearchHoldsAtMostTwoDescriptorsAndClosesThem) {
  const DirectoryChain chain(work_, 3);
  ASSERT_GE(chain.deepest(), 0);
  ASSERT_TRUE(chain.WriteEditorConfig("indent_style = tab\n"));
  WriteFile(middle_ / ".editorconfig", "indent_style = tab\n");
  WriteFile(work_ / ".editorconfig", "[*]\ntab_width = 5\n");
  EXPECT_EQ(testing::InChild([&chain] {
              if (!util::OpenClosedStandardDescriptors() || ::fchdir(chain.deepest()) != 0) {
                return 100;
              }
              ::close(3);
              ::close(4);
              const rlimit five = {5, 5};
              if (::setrlimit(RLIMIT_NOFILE, &five) != 0) return 101;
              return SearchedValue();
            }),
            5);
  const auto leaves_none_open = [](int directory) {
    return testing::InChild([directory] {
      if (::fchdir(directory) != 0) return 100;
      const int open_before = testing::OpenDescriptorCount();
      SearchedValue();  // whatever the directories above hold
      return testing::OpenDescriptorCount() == open_before ? 0 : 1;
    });
  };
  EXPECT_EQ(leaves_none_open(chain.deepest()), 0) << "a value found";
  const util::ScopedFd middle(::open(middle_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(leaves_none_open(middle.get()), 0) << "up to the root";
}

// A working directory that was removed has no place any more, and the source
// yields nothing, as when it cannot be determined: the files of the
// directories it used to lie in are not read, though its ".." still leads
// there.
TEST_F(EditorConfigTest, ARemovedWorkingDirectoryYieldsNothing) {
  WriteFile(work_ / ".editorconfig", "[*]\ntab_width = 5\n");
  WriteFile(middle_ / ".editorconfig", "[*]\ntab_width = 6\n");
  fs::create_directory(work_ / "gone");
  EXPECT_EQ(testing::InChild([&] {
              if (::chdir((work_ / "gone").c_str()) != 0 || ::rmdir((work_ / "gone").c_str()) != 0)
                return 100;
              return SearchedValue();
            }),
            0);
}

// Where a directory cannot be searched, neither its file nor its ".." can be
// looked up: the search ends there, and the files above are not read. The
// child searches as an unprivileged user, since the superuser may search
// anything.
TEST_F(EditorConfigTest, ADirectoryThatCannotBeSearchedEndsTheSearch) {
  WriteFile(work_ / ".editorconfig", "[*]\ntab_width = 5\n");
  WriteFile(middle_ / ".editorconfig", "[*]\ntab_width = 6\n");
  ASSERT_EQ(::chmod(work_.c_str(), 0600), 0);
  const int status = testing::InChild(SearchedValueAsNobody);
  ::chmod(work_.c_str(), 0700);
  EXPECT_EQ(status, 0);
}

// Directories are only searched, never read: where they may be searched but
// not read (mode 0311, for the owner and for anyone else), the search still
// climbs them and reads the file above. The child searches as an
// unprivileged user, since the superuser may read anything.
TEST_F(EditorConfigTest, DirectoriesThatMayBeSearchedButNotReadAreClimbed) {
  WriteFile(temp_.path() / ".editorconfig", "[*]\ntab_width = 6\n");
  for (const fs::path& directory : {temp_.path(), middle_, work_}) {
    ASSERT_EQ(::chmod(directory.c_str(), 0311), 0);
  }
  const int status = testing::InChild(SearchedValueAsNobody);
  for (const fs::path& directory : {temp_.path(), middle_, work_}) ::chmod(directory.c_str(), 0700);
  EXPECT_EQ(status, 6);
}

// Makes `root` the root directory of this process: chroot, in a user namespace
// of its own when the process may not do it as it is (only in a child).
bool ChangeRoot(const fs::path& root) {
  if (::chroot(root.c_str()) == 0) return true;
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // The user keeps access to its files only when mapped into the namespace.
  const auto write = [](const char* file, const std::string& text) {
    const util::ScopedFd fd(::open(file, O_WRONLY | O_CLOEXEC));
    return fd.valid() && util::WriteAll(fd.get(), text);
  };
  return write("/proc/self/setgroups", "deny") &&
         write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
         ::chroot(root.c_str()) == 0;
}

// The root directory's file is never read, where the root is a directory the
// test makes (a child's chroot): the file of the directory below it is.
TEST_F(EditorConfigTest, TheRootDirectorysFileIsNeverRead) {
  constexpr int kNoChroot = 77;
  WriteFile(temp_.path() / ".editorconfig", "[*]\ntab_width = 6\n");
  const auto search_under_root = [this] {
    return testing::InChild(
        [this] { return ChangeRoot(temp_.path()) ? SearchedValue() : kNoChroot; });
  };
  const int nothing = search_under_root();
  if (nothing == kNoChroot) GTEST_SKIP() << "no chroot here, not even in a user namespace";
  EXPECT_EQ(nothing, 0);
  WriteFile(middle_ / ".editorconfig", "[*]\ntab_width = 5\n");
  EXPECT_EQ(search_under_root(), 5);
}

// What a writer sends into the pipes and FIFOs below: were they read, the tab
// width would be 3.
constexpr char kSent[] = "[*]\ntab_width = 3\n";

// In the child: standard input becomes a pipe that holds kSent and whose
// writer is gone, so that reading it gives kSent, then its end.
void StandardInputHoldingWhatWasSent() {
  int ends[2];
  if (::pipe(ends) != 0 || ::write(ends[1], kSent, sizeof kSent - 1) < 0 ||
      ::dup2(ends[0], STDIN_FILENO) < 0) {
    std::_Exit(100);
  }
  ::close(ends[1]);
}

// In the child: standard input becomes a pipe that stays open and empty, so
// that reading it waits.
void StandardInputThatWaits() {
  int ends[2];
  if (::pipe(ends) != 0 || ::dup2(ends[0], STDIN_FILENO) < 0) std::_Exit(100);
}

// In the child: the FIFO `file` holds kSent, and its writer is gone while a
// reader keeps it open, so that opening and reading it gives kSent, then its
// end, without waiting.
void FifoHoldingWhatWasSent(const fs::path& file) {
  const int writer = ::open(file.c_str(), O_RDWR);
  if (writer < 0 || ::write(writer, kSent, sizeof kSent - 1) < 0 ||
      ::open(file.c_str(), O_RDONLY | O_NONBLOCK) < 0) {
    std::_Exit(100);
  }
  ::close(writer);
}

// An .editorconfig that is no regular file (anyone may leave one in /tmp,
// above every working directory under it), or one of a pseudo file system
// that holds nothing by its size (/proc/kmsg would give up the kernel's
// messages), yields nothing, at once, and the search goes on upward: also
// when it would give a value if read. Each is
// tried in a child process under an alarm, so that a read that blocks or never
// ends fails the test instead of stalling it.
TEST_F(EditorConfigTest, EditorConfigThatIsNoRegularFileYieldsNothing) {
  WriteFile(temp_.path() / ".editorconfig", "[*]\nindent_size = 6\n");
  constexpr unsigned kAlarmSeconds = 20;
  const fs::path file = work_ / ".editorconfig";
  const auto make_fifo = [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); };
  const auto link_to = [](const char* target) {
    return [target](const fs::path& f) { fs::create_symlink(target, f); };
  };
  struct Hostile {
    const char* what;
    std::function<void(const fs::path& file)> make;      // in the test
    std::function<void(const fs::path& file)> in_child;  // before deciding
  };
  const Hostile cases[] = {
      {"FIFO without a writer", make_fifo, nullptr},
      {"FIFO holding a relevant section", make_fifo, FifoHoldingWhatWasSent},
      {"link to /dev/urandom", link_to("/dev/urandom"), nullptr},
      {"link to /dev/zero", link_to("/dev/zero"), nullptr},
      {"link to /dev/stdin, waiting", link_to("/dev/stdin"),
       [](const fs::path&) { StandardInputThatWaits(); }},
      {"link to /dev/stdin, holding a relevant section", link_to("/dev/stdin"),
       [](const fs::path&) { StandardInputHoldingWhatWasSent(); }},
      {"directory", [](const fs::path& f) { fs::create_directory(f); }, nullptr},
      // Regular to fstat but of size 0, and read as the process's name.
      {"link to /proc/self/comm, naming a tab width", link_to("/proc/self/comm"),
       [](const fs::path&) { ::prctl(PR_SET_NAME, "tab_width=3"); }},
  };
  for (const Hostile& c : cases) {
    c.make(file);
    EXPECT_EXIT(
        {
          StandardInputThatWaits();
          if (c.in_child) c.in_child(file);
          ::alarm(kAlarmSeconds);
          std::_Exit(DecideTabColumns(FakeEnv({})));
        },
        ::testing::ExitedWithCode(6), "")
        << c.what;
    fs::remove(file);
  }
}

TEST_F(EditorConfigTest, RootDirectoryReadsNoFile) {
  chdir_.emplace("/");
  // Whatever "/.editorconfig" holds, "/" has no markers of its own in a
  // sane system; the result must come from TERM.
  const bool has_marker = fs::exists("/package.json") || fs::exists("/CMakeLists.txt");
  if (has_marker) GTEST_SKIP() << "the root directory holds a project marker";
  EXPECT_EQ(DecideTabColumns(FakeEnv({{"TERM", "vt52"}})), 2);
}

}  // namespace
}  // namespace tessaline::width
