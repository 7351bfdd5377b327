#ifndef TESSALINE_QUOTE_BODY_READER_H_
#define TESSALINE_QUOTE_BODY_READER_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "quote/ceilings.h"
#include "util/byte_buffer.h"

namespace tessaline::quote {

// The read errors, complete texts; and kBodyTooLarge (quote/ceilings.h).
inline constexpr std::string_view kBodyTimeout =
    "context deadline exceeded (Client.Timeout or context cancellation while reading body)";
inline constexpr std::string_view kBodyCut = "unexpected EOF";
inline constexpr std::string_view kBodyOutOfMemory = "out of memory while reading the body";
inline constexpr std::string_view kGzipHeader = "gzip: invalid header";
inline constexpr std::string_view kGzipChecksum = "gzip: invalid checksum";
inline constexpr std::string_view kGzipData = "gzip: corrupt data";

// Collects the final answer's body as its pieces arrive: as it came, or
// inflated when it is gzip-compressed (the one coding the request asks for),
// never more than its limit of it. A gzip body may hold several members one
// after another, read as one stream; anything else after the last member is
// an invalid header. Each piece is inflated as it arrives, straight into the
// body's buffer, in blocks of bounded size with the deadline checked after
// each, so a damaged stream fails when its damage arrives and a bomb cannot
// outlast the exchange's time-out.
class BodyReader {
 public:
  using Clock = std::chrono::steady_clock;

  // `max_bytes` is the body's limit, counted after decompression; the failure
  // at the limit is kBodyTooLarge whatever it is. The body is kept in
  // `memory` (util/byte_buffer.h).
  explicit BodyReader(std::size_t max_bytes = kMaxBodyBytes,
                      util::BufferMemory memory = util::BufferMemory::kMapped);
  ~BodyReader();
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }

  // Starts a new body, dropping whatever an earlier one left.
  void Start(bool gzip);
  // Takes the next piece; false when the body has failed (see failure()).
  bool Take(std::string_view piece);
  // After the last piece; false when the body has failed or a gzip member
  // was left unfinished (kBodyCut).
  bool Finish();

  // Why the body failed, one of the read errors above; empty while it has not.
  std::string_view failure() const { return failure_; }
  // The body so far; the reader keeps an empty one.
  util::ByteBuffer TakeBody();

 private:
  class Inflater;  // zlib's stream, made with the first gzip member

  bool Fail(std::string_view why) {
    failure_ = why;
    return false;
  }
  bool Append(std::string_view bytes);
  bool Inflate(std::string_view piece);
  // Room for the next block of inflated bytes: empty when it cannot be had
  // (the failure is set).
  std::span<char> BlockRoom();
  bool Inflated(std::size_t count);

  std::size_t max_bytes_;
  Clock::time_point deadline_ = Clock::time_point::max();
  util::ByteBuffer body_;
  std::string_view failure_;
  bool gzip_ = false;
  std::unique_ptr<Inflater> inflater_;
};

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_BODY_READER_H_
