#include "table/width/width_cache.h"

namespace tessaline::width {

WidthCache::WidthCache(std::size_t capacity) : capacity_(capacity) {
  index_.reserve(capacity);
}

std::optional<std::size_t> WidthCache::Find(bool wide_ambiguous,
                                            std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = index_.find(Key{wide_ambiguous, text});
  if (found == index_.end()) return std::nullopt;
  recency_.splice(recency_.begin(), recency_, found->second);
  return found->second->width;
}

void WidthCache::Insert(bool wide_ambiguous, std::string_view text,
                        std::size_t width) {
  if (capacity_ == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (index_.count(Key{wide_ambiguous, text}) != 0) return;
  if (index_.size() >= capacity_) {
    const Entry& oldest = recency_.back();
    index_.erase(Key{oldest.wide_ambiguous, oldest.text});
    recency_.pop_back();
  }
  recency_.push_front(Entry{wide_ambiguous, std::string(text), width});
  const Entry& entry = recency_.front();
  index_.emplace(Key{entry.wide_ambiguous, entry.text}, recency_.begin());
}

void WidthCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  index_.clear();
  recency_.clear();
}

std::size_t WidthCache::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return index_.size();
}

}  // namespace tessaline::width
