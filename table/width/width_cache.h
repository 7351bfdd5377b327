#ifndef TESSALINE_TABLE_WIDTH_WIDTH_CACHE_H_
#define TESSALINE_TABLE_WIDTH_WIDTH_CACHE_H_

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessaline::width {

// Least-recently-used map from (WideAmbiguous, text) to the text's width.
// Every member takes one mutex; a lookup takes it too, because a hit moves the
// entry to the front. Safe to use from several threads.
class WidthCache {
 public:
  explicit WidthCache(std::size_t capacity);
  WidthCache(const WidthCache&) = delete;
  WidthCache& operator=(const WidthCache&) = delete;

  // The stored width, which becomes the most recently used entry.
  std::optional<std::size_t> Find(bool wide_ambiguous, std::string_view text);
  // Stores a width, dropping the least recently used entry when full. A key
  // already present (another thread measured it meanwhile) is left as it is.
  void Insert(bool wide_ambiguous, std::string_view text, std::size_t width);
  void Clear();
  std::size_t Size();

 private:
  struct Entry {
    bool wide_ambiguous;
    std::string text;
    std::size_t width;
  };
  // Views into the entry's own text, which a std::list node never moves.
  struct Key {
    bool wide_ambiguous;
    std::string_view text;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<std::string_view>()(key.text) ^
             static_cast<std::size_t>(key.wide_ambiguous);
    }
  };
  using Recency = std::list<Entry>;

  const std::size_t capacity_;
  std::mutex mutex_;
  Recency recency_;  // most recently used first
  std::unordered_map<Key, Recency::iterator, KeyHash> index_;
};

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_WIDTH_CACHE_H_
