#include "quote/body_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tessaline::quote {
namespace {

// Inflating stops after every block of output to check the deadline and the
// limit; zlib also counts its input and output in uInt, which a block always
// fits.
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

// a + b, or the largest size where that would not fit.
std::size_t SaturatingSum(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                         : a + b;
}

}  // namespace

// One zlib stream in gzip framing, reset for every member.
class BodyReader::Inflater {
 public:
  Inflater() = default;
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  void Forget() { in_member_ = false; }
  bool in_member() const { return in_member_; }

  // Inflates `input` a block at a time into the room `reader` gives
  // (BlockRoom), telling it what each block added (Inflated); either stops
  // the run by failing. Returns zlib's error text, or empty when all went in
  // or the reader stopped it.
  std::string_view Run(std::string_view input, BodyReader& reader);

 private:
  std::string_view StartMember();
  std::string_view ErrorText(int status) const;

  z_stream stream_{};
  gz_header header_{};
  bool ready_ = false;
  bool in_member_ = false;
};

std::string_view BodyReader::Inflater::StartMember() {
  // zlib judges the magic number once it holds both bytes; a lone byte that
  // cannot begin one is already an invalid header, not a cut stream.
  constexpr Bytef kGzipMagic = 0x1f;
  if (stream_.avail_in > 0 && *stream_.next_in != kGzipMagic) return kGzipHeader;
  const int status = ready_ ? inflateReset(&stream_)
                            // 16 + the largest window: gzip framing only.
                            : inflateInit2(&stream_, 16 + MAX_WBITS);
  if (status != Z_OK) return status == Z_MEM_ERROR ? kBodyOutOfMemory : kGzipData;
  ready_ = true;
  header_ = gz_header{};
  inflateGetHeader(&stream_, &header_);
  in_member_ = true;
  return {};
}

std::string_view BodyReader::Inflater::Run(std::string_view input, BodyReader& reader) {
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream_.avail_in = static_cast<uInt>(input.size());
  bool output_waiting = false;
  while (stream_.avail_in > 0 || output_waiting) {
    if (!in_member_) {
      if (const std::string_view error = StartMember(); !error.empty()) return error;
    }
    const std::span<char> room = reader.BlockRoom();
    if (room.empty()) return {};
    stream_.next_out = reinterpret_cast<Bytef*>(room.data());
    stream_.avail_out = static_cast<uInt>(room.size());
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      return ErrorText(status);
    }
    if (!reader.Inflated(room.size() - stream_.avail_out)) return {};
    // A full block may leave output waiting; at a member's end all is out.
    output_waiting = status == Z_OK && stream_.avail_out == 0;
    if (status == Z_STREAM_END) {
      in_member_ = false;  // whatever follows must be another member
    } else if (status == Z_BUF_ERROR) {
      break;  // nothing more without more input
    }
  }
  return {};
}

std::string_view BodyReader::Inflater::ErrorText(int status) const {
  if (status == Z_MEM_ERROR) return kBodyOutOfMemory;
  if (status != Z_DATA_ERROR) return kGzipData;
  if (header_.done != 1) return kGzipHeader;
  // zlib tells a failed trailer check only by its message.
  const char* message = stream_.msg != nullptr ? stream_.msg : "";
  if (std::strcmp(message, "incorrect data check") == 0 ||
      std::strcmp(message, "incorrect length check") == 0) {
    return kGzipChecksum;
  }
  return kGzipData;
}

BodyReader::BodyReader(std::size_t max_bytes, util::BufferMemory memory)
    : max_bytes_(max_bytes), body_(memory) {}
BodyReader::~BodyReader() = default;

void BodyReader::Start(bool gzip) {
  body_.Clear();
  failure_ = {};
  gzip_ = gzip;
  if (inflater_) inflater_->Forget();
}

bool BodyReader::Take(std::string_view piece) {
  if (!failure_.empty()) return false;
  if (!gzip_) return Append(piece);
  while (!piece.empty()) {
    const std::string_view part = piece.substr(0, kBlockBytes);
    if (!Inflate(part)) return false;
    piece.remove_prefix(part.size());
  }
  return true;
}

bool BodyReader::Finish() {
  if (!failure_.empty()) return false;
  if (inflater_ && inflater_->in_member()) return Fail(kBodyCut);
  return true;
}

util::ByteBuffer BodyReader::TakeBody() {
  util::ByteBuffer body = std::move(body_);
  body_.Clear();
  return body;
}

// The body's growth meets memory running out here and in BlockRoom. Pieces
// come from libcurl's C frames, which no exception may cross, so the failure
// is kept as the reader's own (zlib's, Z_MEM_ERROR, comes the same way). The
// buffer grows no further than the limit needs.
bool BodyReader::Append(std::string_view bytes) {
  if (bytes.size() > max_bytes_ - body_.size()) return Fail(kBodyTooLarge);
  if (!body_.Reserve(bytes.size(), max_bytes_) || !body_.Append(bytes)) {
    return Fail(kBodyOutOfMemory);
  }
  return true;
}

std::span<char> BodyReader::BlockRoom() {
  // One byte beyond the limit is room enough to tell a body over it.
  const std::size_t left = max_bytes_ - body_.size();
  const std::size_t block = left >= kBlockBytes ? kBlockBytes : left + 1;
  if (!body_.Reserve(block, SaturatingSum(max_bytes_, 1))) {
    Fail(kBodyOutOfMemory);
    return {};
  }
  return body_.spare().first(block);
}

bool BodyReader::Inflated(std::size_t count) {
  body_.Commit(count);
  if (body_.size() > max_bytes_) return Fail(kBodyTooLarge);
  return Clock::now() < deadline_ || Fail(kBodyTimeout);
}

bool BodyReader::Inflate(std::string_view piece) {
  if (!inflater_) {
    inflater_ = std::unique_ptr<Inflater>(new (std::nothrow) Inflater);
    if (!inflater_) return Fail(kBodyOutOfMemory);
  }
  const std::string_view error = inflater_->Run(piece, *this);
  if (!error.empty()) return Fail(error);
  return failure_.empty();
}

}  // namespace tessaline::quote
