#pragma once
// An ordered map from half-open ranges [start, end) to values. Inserting a
// range cuts whatever it overlaps and merges it with touching neighbours that
// hold an equal value, so no two ranges overlap and no two touching ranges
// hold equal values.
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "quillery/fatal.h"

namespace quillery {

template <typename K>
struct Range {
  K start{};
  K end{};
  friend bool operator==(const Range&, const Range&) = default;
};

template <typename K, typename V>
class RangeMap {
 public:
  struct Slot {
    K end;
    V value;
  };
  using Map = std::map<K, Slot>;  // keyed by range start

  class Iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = std::pair<Range<K>, const V&>;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    explicit Iterator(typename Map::const_iterator it) : it_(it) {}
    value_type operator*() const { return {Range<K>{it_->first, it_->second.end}, it_->second.value}; }
    Iterator& operator++() { ++it_; return *this; }
    Iterator operator++(int) { auto c = *this; ++it_; return c; }
    Iterator& operator--() { --it_; return *this; }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    typename Map::const_iterator it_;
  };

  Iterator begin() const { return Iterator(map_.begin()); }
  Iterator end() const { return Iterator(map_.end()); }
  bool empty() const { return map_.empty(); }
  std::size_t size() const { return map_.size(); }
  void clear() { map_.clear(); }

  // The range holding `key` and its value, if any: start <= key < end.
  std::optional<std::pair<Range<K>, const V*>> get_key_value(const K& key) const {
    auto it = map_.upper_bound(key);
    if (it == map_.begin()) return std::nullopt;
    --it;
    if (key < it->second.end) return std::pair{Range<K>{it->first, it->second.end}, &it->second.value};
    return std::nullopt;
  }
  const V* get(const K& key) const {
    auto kv = get_key_value(key);
    return kv ? kv->second : nullptr;
  }

  // The range starting exactly at `start`, if any.
  std::optional<std::pair<Range<K>, const V*>> find_start(const K& start) const {
    auto it = map_.find(start);
    if (it == map_.end()) return std::nullopt;
    return std::pair{Range<K>{it->first, it->second.end}, &it->second.value};
  }

  // Stores `value` over [start, end). An empty range is a programming error.
  void insert(K start, K end, V value) {
    if (!(start < end)) fatal("assertion failed: range.start < range.end");
    remove(start, end);
    // Merge with a touching neighbour on the left holding an equal value.
    auto it = map_.lower_bound(start);
    if (it != map_.begin()) {
      auto prev = std::prev(it);
      if (prev->second.end == start && prev->second.value == value) {
        start = prev->first;
        map_.erase(prev);
      }
    }
    // ... and on the right.
    it = map_.find(end);
    if (it != map_.end() && it->second.value == value) {
      end = it->second.end;
      map_.erase(it);
    }
    map_.emplace(start, Slot{end, std::move(value)});
  }

  // Cuts [start, end) out of every range it overlaps.
  void remove(const K& start, const K& end) {
    if (!(start < end)) return;
    auto it = map_.lower_bound(start);
    // A range starting before `start` may reach into the removed part.
    if (it != map_.begin()) {
      auto prev = std::prev(it);
      if (start < prev->second.end) {
        const K old_end = prev->second.end;
        if (end < old_end) {
          // The removed part lies strictly inside: keep the tail as well.
          map_.emplace(end, Slot{old_end, prev->second.value});
        }
        prev->second.end = start;
      }
    }
    it = map_.lower_bound(start);
    while (it != map_.end() && it->first < end) {
      if (end < it->second.end) {
        Slot tail{it->second.end, std::move(it->second.value)};
        map_.erase(it);
        map_.emplace(end, std::move(tail));
        break;
      }
      it = map_.erase(it);
    }
  }

 private:
  Map map_;
};

}  // namespace quillery
