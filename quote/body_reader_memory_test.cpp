// The body reader when memory runs out: allocations fail where heap_hooks is
// told. The body is kept on the heap here, where the hooks see it.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <string_view>

#include "quote/body_reader.h"
#include "tests/support/heap_hooks.h"

namespace tessaline::quote {
namespace {

using testing::FailureMode;

std::string Gzip(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size())) + 32;
  std::string out(size, '\0');
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// What a reader on the heap makes of `body` in pieces of 16 KiB with its
// `n`th allocation and those after it failing: the body's size, or the
// failure.
std::string ReadFailing(bool gzip, const std::string& body, long n) {
  BodyReader reader(kMaxBodyBytes, util::BufferMemory::kHeap);
  reader.Start(gzip);
  testing::FailAllocations(FailureMode::kFromNthOn, n);
  bool taken = true;
  for (std::size_t at = 0; taken && at < body.size(); at += 16 << 10) {
    taken = reader.Take(std::string_view(body).substr(at, 16 << 10));
  }
  taken = taken && reader.Finish();
  testing::FailAllocations(FailureMode::kNone, 0);
  return taken ? std::to_string(reader.TakeBody().size()) : std::string(reader.failure());
}

TEST(BodyReaderMemoryTest, ABufferThatCannotGrowIsMemoryRunningOut) {
  const std::string text(std::size_t{1} << 20, 'x');
  for (const bool gzip : {false, true}) {
    const std::string body = gzip ? Gzip(text) : text;
    EXPECT_EQ(ReadFailing(gzip, body, 0), "out of memory while reading the body") << gzip;
    // Once the body has grown a little, its next growth fails the same way.
    EXPECT_EQ(ReadFailing(gzip, body, 3), "out of memory while reading the body") << gzip;
    EXPECT_EQ(ReadFailing(gzip, body, 1000), std::to_string(text.size())) << gzip;
  }
}

}  // namespace
}  // namespace tessaline::quote
