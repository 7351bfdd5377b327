#ifndef TESSALINE_UTIL_ENTROPY_H_
#define TESSALINE_UTIL_ENTROPY_H_

#include <span>

namespace tessaline::util {

// Where FillUnpredictable found its bytes.
enum class EntropySource {
  kKernel,             // getrandom without waiting, or getentropy
  kDevice,             // /dev/urandom
  kClockAndAddresses,  // neither could be had
};

// Fills `out` with bytes that someone outside the process cannot foresee, for
// the keys of hash tables that must not be flooded with chosen collisions;
// not for cryptography. Never blocks, never throws, never ends the process:
// the kernel's source is asked without waiting for it to be seeded; when it
// is absent or refused (an old kernel, a seccomp filter), /dev/urandom is
// read if it is a character device; when that fails too, the clocks, the
// process id and the addresses the loader chose are mixed, which an outsider
// can guess only roughly.
EntropySource FillUnpredictable(std::span<unsigned char> out);

// The device step of FillUnpredictable: all of `out` from `path`, opened
// without waiting and read only when it is a character device. False when
// anything else is there, or when it gives fewer bytes.
bool ReadRandomDevice(const char* path, std::span<unsigned char> out);

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_ENTROPY_H_
