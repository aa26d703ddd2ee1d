#pragma once
// A first-in first-out queue on one growing ring buffer. Unlike std::deque it keeps its storage once
// grown, so a queue that is filled and emptied over and over stops allocating.
#include <cstddef>
#include <utility>
#include <vector>

namespace procession {

template <class T>
class FifoQueue {
 public:
  bool Empty() const { return count_ == 0; }
  size_t Size() const { return count_; }
  size_t Capacity() const { return items_.size(); }

  void Push(T item) {
    if (count_ == items_.size()) Grow();
    items_[(head_ + count_) % items_.size()] = std::move(item);
    ++count_;
  }
  // The oldest item; the queue must not be empty.
  T& Front() { return items_[head_]; }
  T Pop() {
    T item = std::move(items_[head_]);
    items_[head_] = T();
    head_ = (head_ + 1) % items_.size();
    --count_;
    return item;
  }
  // The item `i` places after the oldest.
  const T& At(size_t i) const { return items_[(head_ + i) % items_.size()]; }
  void Clear() {
    while (!Empty()) Pop();
  }

 private:
  void Grow() {
    std::vector<T> grown(items_.empty() ? 8 : items_.size() * 2);
    for (size_t i = 0; i < count_; ++i) grown[i] = std::move(items_[(head_ + i) % items_.size()]);
    items_ = std::move(grown);
    head_ = 0;
  }

  std::vector<T> items_;
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace procession
