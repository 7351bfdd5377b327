/*
 * Feeds BodyReader plain and gzip bodies in pieces of chosen size and compares the body, or the
 * failure text, with what is expected. The gzip input is made on the spot with zlib, then damaged,
 * cut or joined by the tests. Read drives the reader in its required order, Start, Take until it
 * fails, Finish, then TakeBody; the deadline and reuse tests call the reader themselves, because
 * they need steps between those calls.
 */
#include "quote/body_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <string_view>

namespace tessaline::quote {
namespace {

// `text` as one gzip member.
std::string Gzip(std::string_view text) {
  z_stream stream{};
  EXPECT_EQ(
      deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY),
      Z_OK);
  // The bound depends on the stream's settings, so it is asked for after deflateInit2; with that
  // much room a single Z_FINISH call completes the member.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Unused zero bytes left at the end would be read as the start of another member and fail as an
  // invalid header.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// What a reader makes of `body` arriving in pieces of `piece` bytes: the body,
// or the failure text.
std::string Read(bool gzip, std::string_view body, std::size_t piece = 7,
                 std::size_t limit = kMaxBodyBytes) {
  BodyReader reader(limit);
  reader.Start(gzip);
  for (std::size_t pos = 0; pos < body.size(); pos += piece) {
    // substr shortens the last piece; an empty body skips Take and goes straight to Finish.
    if (!reader.Take(body.substr(pos, piece))) return std::string(reader.failure());
  }
  if (!reader.Finish()) return std::string(reader.failure());
  return std::string(reader.TakeBody().view());
}

const std::string kText = R"({"code":0,"data":[{"currencyCHName":"美元"}]})";

TEST(BodyReaderTest, HandsOnAPlainBodyAsItCame) {
  EXPECT_EQ(Read(false, kText), kText);
  EXPECT_EQ(Read(false, Gzip(kText)), Gzip(kText));  // not asked to inflate
  EXPECT_EQ(Read(false, ""), "");
}

TEST(BodyReaderTest, InflatesGzipMembersAsOneStream) {
  EXPECT_EQ(Read(true, Gzip(kText)), kText);
  EXPECT_EQ(Read(true, Gzip(kText), 1), kText);
  EXPECT_EQ(Read(true, Gzip("{\"code\":") + Gzip("0}")), "{\"code\":0}");
  EXPECT_EQ(Read(true, ""), "");  // nothing came: the JSON reader judges that
}

TEST(BodyReaderTest, DamagedGzipIsAReadError) {
  const std::string packed = Gzip(kText);
  std::string bad_crc = packed;
  bad_crc[bad_crc.size() - 8] ^= 0x01;  // the trailer's CRC-32
  std::string bad_length = packed;
  // Flips the length's highest byte from 0 to 1, which makes it 16,777,216 too large.
  bad_length[bad_length.size() - 1] ^= 0x01;  // the trailer's length
  std::string bad_data = packed;
  bad_data[10] = '\xFF';  // the first deflate block header: an invalid block type
  const struct {
    const char* name;
    std::string body;
    std::string_view error;
  } cases[] = {
      {"not gzip", "{\"code\":0}", "gzip: invalid header"},
      {"bytes after the last member", packed + "garbage", "gzip: invalid header"},
      {"one stray byte after the last member", packed + "x", "gzip: invalid header"},
      {"bad CRC", bad_crc, "gzip: invalid checksum"},
      {"bad length", bad_length, "gzip: invalid checksum"},
      {"bad data", bad_data, "gzip: corrupt data"},
      {"cut in the data", packed.substr(0, packed.size() / 2), "unexpected EOF"},
      {"cut in the trailer", packed.substr(0, packed.size() - 3), "unexpected EOF"},
      {"cut in a second member's header", packed + packed.substr(0, 5), "unexpected EOF"},
  };
  // The cut bodies pass every Take; only Finish, finding a member still open, reports them.
  for (const auto& c : cases) EXPECT_EQ(Read(true, c.body), c.error) << c.name;
}

constexpr std::string_view kTooLarge = "the answer's body is larger than 64 MiB";

TEST(BodyReaderTest, StopsAtTheBodyLimitInflatedOrNot) {
  constexpr std::size_t k64MiB = kMaxBodyBytes;
  const std::string limit(k64MiB, 'x');
  EXPECT_EQ(Read(false, limit, 1 << 20).size(), k64MiB);
  EXPECT_EQ(Read(false, limit + "x", 1 << 20), kTooLarge);
  // A bomb: 65 members of 1 MiB of zeros each, a few kilobytes in all.
  const std::string member = Gzip(std::string(std::size_t{1} << 20, '\0'));
  std::string bomb;
  for (int i = 0; i < 65; ++i) bomb += member;
  EXPECT_LT(bomb.size(), 100'000u);
  EXPECT_EQ(Read(true, bomb.substr(0, 64 * member.size())).size(), k64MiB);
  // After 64 members the reader offers one byte of room, and the 65th member's first zero fills it
  // and breaks the limit.
  EXPECT_EQ(Read(true, bomb, 16 << 10), kTooLarge);
}

TEST(BodyReaderTest, KeepsALimitGivenToIt) {
  const std::string body(4096, 'x');
  const std::string more = body + "x";
  // In sevens, 585 pieces make 4095 bytes, so the last piece holds one byte of body, which fits,
  // or two of more, which do not.
  for (const std::size_t piece : {std::size_t{7}, std::size_t{1} << 20}) {
    EXPECT_EQ(Read(false, body, piece, 4096), body) << piece;
    EXPECT_EQ(Read(false, more, piece, 4096), kTooLarge) << piece;
    EXPECT_EQ(Read(true, Gzip(body), piece, 4096), body) << piece;
    EXPECT_EQ(Read(true, Gzip(more), piece, 4096), kTooLarge) << piece;
  }
  EXPECT_EQ(Read(false, "", 7, 0), "");
  EXPECT_EQ(Read(false, "x", 7, 0), kTooLarge);
}

TEST(BodyReaderTest, InflatingStopsAtTheDeadline) {
  const std::string packed = Gzip(std::string(std::size_t{1} << 20, '\0'));
  BodyReader reader;
  // Start leaves the deadline alone, so it may be set first; it is checked after each inflated
  // block, not for plain bodies.
  reader.set_deadline(BodyReader::Clock::now() - std::chrono::seconds(1));
  reader.Start(true);
  EXPECT_FALSE(reader.Take(packed));
  EXPECT_EQ(reader.failure(),
            "context deadline exceeded (Client.Timeout or context cancellation while reading "
            "body)");
  // The first block of output is as far as it went.
  EXPECT_LE(reader.TakeBody().size(), std::size_t{64} << 10);
}

TEST(BodyReaderTest, StartForgetsTheLastBody) {
  BodyReader reader;
  reader.Start(true);
  EXPECT_FALSE(reader.Take("not gzip"));
  reader.Start(true);
  const std::string packed = Gzip(kText);
  EXPECT_TRUE(reader.Take(packed.substr(0, 20)));  // a member left unfinished
  // Finish looks for an open member even when the body is plain, so Start has to forget this one
  // or the plain body would end as cut.
  reader.Start(false);
  EXPECT_TRUE(reader.Take(kText));
  EXPECT_TRUE(reader.Finish());
  EXPECT_EQ(reader.TakeBody().view(), kText);
}

}  // namespace
}  // namespace tessaline::quote
