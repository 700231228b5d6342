// A growable table whose elements keep their address: elements live in chunks of a fixed count,
// so growing allocates once per chunk and never moves what is stored. (A std::deque of large
// elements allocates a block for every few of them, which dominated loading a million-row
// data set.)
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace quenvar {

template <typename T, std::size_t kChunkElements = 512>
class ChunkedTable {
public:
    std::size_t size() const { return size_; }
    T& operator[](std::size_t index) {
        return chunks_[index / kChunkElements][index % kChunkElements];
    }
    const T& operator[](std::size_t index) const {
        return chunks_[index / kChunkElements][index % kChunkElements];
    }
    // A value-initialised element at the end (std::bad_alloc when memory runs out: the table
    // is then unchanged).
    T& emplace_back() {
        if (size_ == chunks_.size() * kChunkElements) {
            chunks_.push_back(std::make_unique<T[]>(kChunkElements));
        }
        return (*this)[size_++];
    }
    // Drops the last element, leaving a value-initialised one in its place.
    void pop_back() { (*this)[--size_] = T{}; }
    void clear() {
        chunks_.clear();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace quenvar
