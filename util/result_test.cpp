/*
 * Checks that a Result yields its value or its error, and that an error's text survives being
 * copied, moved and passed up between results of different types. Where a text must not be copied,
 * the tests compare the address of its bytes, since a copy would read the same. The last test runs
 * GuardMemory on stages that return normally or throw std::bad_alloc.
 */
#include "util/result.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace tessaline::util {
namespace {

constexpr std::string_view kOutOfMemory = "out of memory while testing";

TEST(ResultTest, HoldsAValueOrAnError) {
  const Result<int> value = 7;
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 7);
  const Result<int> failed = Error("made for this failure");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text(), "made for this failure");

  const Result<void> done;
  EXPECT_TRUE(done.ok());
  const Result<void> refused = Error::Fixed(kOutOfMemory);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), kOutOfMemory);
  // A fixed text is the constant itself, not a copy of it.
  EXPECT_EQ(refused.error().text().data(), kOutOfMemory.data());
}

TEST(ResultTest, AnErrorKeepsItsTextWhenMovedOrCopied) {
  // Long enough to live outside the string object, and short enough not to.
  for (const std::string& text : {std::string(100, 'x'), std::string("short")}) {
    Error error(text);
    // The copy comes first because the move leaves `error` with an unspecified text.
    const Error copy = error;
    const Error moved = std::move(error);
    EXPECT_EQ(copy.text(), text);
    EXPECT_EQ(moved.text(), text);
  }
}

TEST(ResultTest, AnErrorTakesOverABufferWithoutCopyingIt) {
  ByteBuffer buffer;
  ASSERT_TRUE(buffer.Append("resp code is 1, body is {}"));
  // Noted before the move, after which `buffer` no longer holds these bytes.
  const char* const bytes = buffer.data();
  Error error(std::move(buffer));
  EXPECT_EQ(error.text(), "resp code is 1, body is {}");
  EXPECT_EQ(error.text().data(), bytes);
  const Result<int> passed_up = std::move(error);
  EXPECT_EQ(passed_up.error().text().data(), bytes);
  // A copy has a text of its own.
  const Error copy = passed_up.error();  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(copy.text(), "resp code is 1, body is {}");
  EXPECT_NE(copy.text().data(), bytes);
}

TEST(ResultTest, AnErrorPassedUpIsMovedNotCopied) {
  // The length matters: a string short enough to sit inside its own object would change address
  // even when moved.
  Result<std::string> failed = Error(std::string(100, 'x'));
  const char* const text = failed.error().text().data();
  // std::move selects the && overload of error(); without it the const& one would be called and
  // the text copied.
  const Result<std::vector<int>> passed_up = std::move(failed).error();
  EXPECT_EQ(passed_up.error().text().data(), text);

  Result<void> refused = Error(std::string(100, 'y'));
  const char* const refusal = refused.error().text().data();
  const Result<int> passed_on = std::move(refused).error();
  EXPECT_EQ(passed_on.error().text().data(), refusal);
}

TEST(ResultTest, GuardMemoryTurnsRunningOutIntoTheStagesFailure) {
  const Result<std::vector<int>> ran = GuardMemory(kOutOfMemory, [] {
    return Result<std::vector<int>>(std::vector<int>{1, 2});
  });
  ASSERT_TRUE(ran.ok());
  EXPECT_EQ(ran->size(), 2u);

  // The return type is spelled out because a lambda that only throws deduces void, and GuardMemory
  // takes its own return type from the stage.
  const Result<std::vector<int>> ran_out =
      GuardMemory(kOutOfMemory, []() -> Result<std::vector<int>> { throw std::bad_alloc(); });
  ASSERT_FALSE(ran_out.ok());
  EXPECT_EQ(ran_out.error().text().data(), kOutOfMemory.data());

  const Result<void> void_stage =
      GuardMemory(kOutOfMemory, []() -> Result<void> { throw std::bad_alloc(); });
  ASSERT_FALSE(void_stage.ok());
  EXPECT_EQ(void_stage.error().text(), kOutOfMemory);
}

}  // namespace
}  // namespace tessaline::util
