#include "quote/roots.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace tessaline::quote {
namespace {

constexpr std::string_view kBeginLine = "-----BEGIN CERTIFICATE-----\n";
constexpr std::string_view kEndLine = "-----END CERTIFICATE-----\n";

std::string ShippedBundle() {
  std::ifstream in(TESSALINE_ROOT_BUNDLE_PATH, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The n-th PEM block of `bundle` (0-based), BEGIN and END lines included.
std::string Block(const std::string& bundle, std::size_t n) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= n; ++i) begin = bundle.find(kBeginLine, i == 0 ? 0 : begin + 1);
  const std::size_t end = bundle.find(kEndLine, begin) + kEndLine.size();
  return bundle.substr(begin, end - begin);
}

std::size_t PoolSize(const std::string& pem) { return BuildRootPool(pem).size(); }

TEST(BuildRootPoolTest, ShippedBundleYieldsAll148) {
  const std::string bundle = ShippedBundle();
  ASSERT_EQ(bundle.size(), 230814u);
  bool added_any = false;
  EXPECT_EQ(BuildRootPool(bundle, &added_any).size(), 148u);
  EXPECT_TRUE(added_any);
}

TEST(BuildRootPoolTest, NothingUsableAddsNothing) {
  bool added_any = true;
  EXPECT_EQ(BuildRootPool("", &added_any).size(), 0u);
  EXPECT_FALSE(added_any);
  EXPECT_EQ(BuildRootPool("no pem here\n", &added_any).size(), 0u);
  EXPECT_FALSE(added_any);
}

TEST(BuildRootPoolTest, DamagedBlocksAreSkippedAndTheRestKept) {
  const std::string bundle = ShippedBundle();
  const std::string block = Block(bundle, 5);
  const std::size_t at = bundle.find(block);
  ASSERT_NE(at, std::string::npos);
  struct Case {
    std::string name;
    std::string replacement;
  };
  std::string bad_base64 = block;
  bad_base64[kBeginLine.size() + 10] = '!';
  std::string cut_der = block;  // valid base64, but the DER ends early
  cut_der.erase(kBeginLine.size() + 64, 200);
  std::string no_end = block.substr(0, block.size() - kEndLine.size());
  std::string with_header = std::string(kBeginLine) + "Proc-Type: 4,ENCRYPTED\n\n" +
                            block.substr(kBeginLine.size());
  std::string other_type = "-----BEGIN X509 CRL-----\n" +
                           block.substr(kBeginLine.size(), block.size() - kBeginLine.size() - kEndLine.size()) +
                           "-----END X509 CRL-----\n";
  const Case cases[] = {
      {"bad base64", bad_base64}, {"cut DER", cut_der},           {"no END line", no_end},
      {"header lines", with_header}, {"other type", other_type},
  };
  for (const Case& c : cases) {
    std::string text = bundle;
    text.replace(at, block.size(), c.replacement);
    EXPECT_EQ(PoolSize(text), 147u) << c.name;
  }
}

TEST(BuildRootPoolTest, DuplicatesCountOnce) {
  const std::string bundle = ShippedBundle();
  const std::string first = Block(bundle, 0);
  EXPECT_EQ(PoolSize(first + first + "\n" + first), 1u);
  EXPECT_EQ(PoolSize(bundle + bundle), 148u);
  EXPECT_EQ(PoolSize(first + Block(bundle, 147)), 2u);
}

TEST(BuildRootPoolTest, CrlfLineEndsAreAccepted) {
  const std::string first = Block(ShippedBundle(), 0);
  std::string crlf;
  for (char c : first) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(PoolSize(crlf), 1u);
}

}  // namespace
}  // namespace tessaline::quote
