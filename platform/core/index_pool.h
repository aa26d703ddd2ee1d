#pragma once
// Small integer indices for tables the caller keeps, with a free list.
//
// Contents: IndexPool.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace procession {

// Take reuses the most recently freed index; with none free it hands out the next new one, which
// equals Size() before the call, and the caller grows its tables to hold it. An index is freed at
// most once per Take.
class IndexPool {
 public:
  uint32_t Take() {
    if (free_.empty()) return size_++;
    const uint32_t index = free_.back();
    free_.pop_back();
    return index;
  }
  void Free(uint32_t index) { free_.push_back(index); }
  uint32_t Size() const { return size_; }  // indices handed out so far, free or not
  size_t FreeCount() const { return free_.size(); }

 private:
  std::vector<uint32_t> free_;
  uint32_t size_ = 0;
};

}  // namespace procession
