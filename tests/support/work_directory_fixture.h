#ifndef TESSALINE_TESTS_SUPPORT_WORK_DIRECTORY_FIXTURE_H_
#define TESSALINE_TESTS_SUPPORT_WORK_DIRECTORY_FIXTURE_H_

// The fixture of the tab width and EditorConfig tests: a fresh working
// directory with room above it for .editorconfig files, and chains of
// directories deeper than any path can name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "table/width/testing/width_testing.h"
#include "tests/support/test_support.h"
#include "util/fd.h"
#include "util/write.h"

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

// A chain of `levels` directories below `top`, each inside the one before and
// named with the most bytes a name may have (NAME_MAX), so that a few dozen
// levels make a path far longer than PATH_MAX, the most a system call takes
// in a path. It is therefore made by descriptors; std::filesystem::remove_all
// works by descriptors too, and removes it with the directory it lies in.
class DirectoryChain {
 public:
  DirectoryChain(const std::filesystem::path& top, int levels)
      : deepest_(::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    const std::string name(NAME_MAX, 'd');
    for (int level = 0; level < levels && deepest_.valid(); ++level) {
      deepest_ = ::mkdirat(deepest_.get(), name.c_str(), 0700) == 0
                     ? util::ScopedFd(
                           ::openat(deepest_.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
                     : util::ScopedFd();
    }
  }

  // The deepest directory; -1 when the chain could not be made whole.
  int deepest() const { return deepest_.get(); }

  // Writes `text` to the .editorconfig of the deepest directory.
  bool WriteEditorConfig(const std::string& text) const {
    const util::ScopedFd file(
        ::openat(deepest(), ".editorconfig", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    return file.valid() && util::WriteAll(file.get(), text);
  }

 private:
  util::ScopedFd deepest_;
};

}  // namespace tessaline::width

#endif  // TESSALINE_TESTS_SUPPORT_WORK_DIRECTORY_FIXTURE_H_
