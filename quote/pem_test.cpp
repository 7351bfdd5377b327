#include "quote/pem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaline::quote {
namespace {

TEST(DecodeBase64Test, Cases) {
  struct Case {
    std::string_view text;
    bool ok;
    std::string_view bytes;  // when ok
  };
  const Case cases[] = {
      {"", true, ""},
      {"TWFu", true, "Man"},
      {"TWE=", true, "Ma"},
      {"TQ==", true, "M"},
      {"TW\r\nFu IA\t==\n", true, "Man "},
      {"+/+/", true, "\xFB\xFF\xBF"},
      {"TWF", false, ""},   // not a whole group
      {"TQ=", false, ""},   // padding short of the group
      {"T===", false, ""},  // three padding characters
      {"====", false, ""},
      {"TQ==TWFu", false, ""},  // digits after padding
      {"TW-u", false, ""},      // the URL alphabet
      {"TW:u", false, ""},
      {std::string_view("TW\0u", 4), false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(DecodeBase64(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.bytes) << c.text;
    }
  }
}

TEST(DecodeBase64Test, AppendsToWhatIsThere) {
  std::string out = "x";
  ASSERT_TRUE(DecodeBase64("TWFu", out));
  EXPECT_EQ(out, "xMan");
}

// Every block ReadPemBlock finds in `text`: "<type>:<bytes>", or
// "<type>:headers" for a body with header lines.
std::vector<std::string> Blocks(std::string_view text) {
  std::vector<std::string> found;
  std::size_t pos = 0;
  PemBlock block;
  while (ReadPemBlock(text, pos, block)) {
    found.push_back(std::string(block.type) + ":" + (block.has_headers ? "headers" : block.bytes));
  }
  return found;
}

TEST(ReadPemBlockTest, Cases) {
  const std::string man = "-----BEGIN A-----\nTWFu\n-----END A-----\n";
  const std::string ma = "-----BEGIN B-----\nTWE=\n-----END B-----\n";
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> blocks;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one block", man, {"A:Man"}},
      {"text around and between",
       "## title\n====\n" + man + "\nnote\n" + ma + "end",
       {"A:Man", "B:Ma"}},
      {"no final line feed", man.substr(0, man.size() - 1), {"A:Man"}},
      {"CRLF line ends", "-----BEGIN A-----\r\nTWFu\r\n-----END A-----\r\n", {"A:Man"}},
      {"blanks after the BEGIN line", "-----BEGIN A----- \t\nTWFu\n-----END A-----\n", {"A:Man"}},
      {"empty type", "-----BEGIN -----\nTWFu\n-----END -----\n", {":Man"}},
      {"header lines",
       "-----BEGIN A-----\nProc-Type: 4,ENCRYPTED\n\nTWFu\n-----END A-----\n",
       {"A:headers"}},
      {"BEGIN inside a line", "x" + man, {}},
      {"BEGIN line without dashes", "-----BEGIN A\nTWFu\n-----END A-----\n", {}},
      {"no END line", "-----BEGIN A-----\nTWFu\n", {}},
      {"END of another type", "-----BEGIN A-----\nTWFu\n-----END B-----\n" + ma, {"B:Ma"}},
      {"body not base64", "-----BEGIN A-----\nTW!u\n-----END A-----\n" + ma, {"B:Ma"}},
      // The first block's END line is missing, so that its body runs on to
      // the END of the second: the second is still found.
      {"body running into the next block", "-----BEGIN B-----\nTWFu\n" + ma, {"B:Ma"}},
      // Trimming a BEGIN line with nothing but blanks after it must not reach
      // into the marker (a fault fuzz_root_pool found).
      {"bare marker", "-----BEGIN ", {}},
      {"bare marker line", "-----BEGIN \n", {}},
      {"bare marker and blanks", "-----BEGIN \t \r\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Blocks(c.text), c.blocks) << c.name;
  }
}

}  // namespace
}  // namespace tessaline::quote
