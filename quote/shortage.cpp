/*
 * Routes the allocations of OpenSSL and libcurl through malloc-based functions that add one to a
 * shared atomic counter when a request fails. The counter is not reset here, so a caller compares
 * ShortagesSoFar() before and after an operation; a rise may come from another thread's work.
 */
#include "quote/shortage.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace tessaline::quote {
namespace {

// Counted from every thread (libcurl resolves names on a thread of its own).
std::atomic<unsigned long> shortages{0};

void* Allocate(std::size_t size) {
  void* block = std::malloc(size);
  // An empty block may come back null without anything running out.
  if (block == nullptr && size != 0) CountShortage();
  return block;
}

void* Reallocate(void* block, std::size_t size) {
  // What realloc does with size 0 varies between C libraries; freeing here settles it and keeps
  // that null from counting as a shortage.
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  void* moved = std::realloc(block, size);
  // The old block stays valid and still belongs to the caller.
  if (moved == nullptr) CountShortage();
  return moved;
}

void* AllocateZeroed(std::size_t count, std::size_t size) {
  void* block = std::calloc(count, size);
  if (block == nullptr && count != 0 && size != 0) CountShortage();
  return block;
}

char* Duplicate(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  // Allocate has already counted a failure, so null is just passed on.
  void* copy = Allocate(size);
  return copy == nullptr ? nullptr : static_cast<char*>(std::memcpy(copy, text, size));
}

#if !defined(LIBRESSL_VERSION_NUMBER)
void* OpensslAllocate(std::size_t size, const char*, int) { return Allocate(size); }
void* OpensslReallocate(void* block, std::size_t size, const char*, int) {
  return Reallocate(block, size);
}
void OpensslFree(void* block, const char*, int) { std::free(block); }
#endif

}  // namespace

unsigned long ShortagesSoFar() { return shortages.load(); }

void CountShortage() { shortages.fetch_add(1); }

bool CountOpensslShortages() {
#if defined(LIBRESSL_VERSION_NUMBER)
  return false;
#else
  // OpenSSL refuses new functions once it has allocated, so call this before any other use of it.
  return CRYPTO_set_mem_functions(OpensslAllocate, OpensslReallocate, OpensslFree) == 1;
#endif
}

bool StartCurlCountingShortages() {
  return curl_global_init_mem(CURL_GLOBAL_DEFAULT, Allocate, std::free, Reallocate, Duplicate,
                              AllocateZeroed) == CURLE_OK;
}

}  // namespace tessaline::quote
