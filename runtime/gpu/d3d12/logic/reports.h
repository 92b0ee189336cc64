// Visibility reports: draws counted with occlusion queries while the guest
// counts pixels, and reports that are written into guest memory once the GPU
// has finished the frame that holds their queries. No query index is handed
// out again while a pending report still needs its result.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "runtime/gpu/state/state.h"

namespace gpu::d3d12 {

constexpr uint32_t kQueries = 8192;
// The guest's pixel-counting switch: draws made while it is not 0 are counted.
constexpr uint32_t kMethodCounting = 0x17CC;

// Whether a draw made with `state` is counted.
inline bool CountsPixels(const State& state) {
  return state.Method(kMethodCounting) != 0;
}

// Host samples per guest pixel of the target a counted draw renders into.
float QueryFactor(uint32_t scaled_width, uint32_t scaled_height, uint32_t width, uint32_t height,
                  uint32_t samples);

class Reports {
 public:
  struct Query {
    uint32_t index;
    float factor;
  };

  // The index the next counted draw would take, and the fence value until
  // which a pending report still needs it (0: free). The caller retires
  // reports (waiting for the GPU when it must) before taking a held index.
  uint32_t NextIndex() const { return counter_ % kQueries; }
  uint64_t HeldUntil(uint32_t index) const { return held_[index]; }
  uint32_t Take(float factor);

  // The guest resets its count.
  void Clear() { counted_.clear(); }
  // The guest asks for a report of everything counted since the last Clear;
  // it is written once the fence reaches `fence`.
  void Queue(uint32_t address, uint64_t fence);

  // Writes every report whose fence is complete, oldest first.
  // `result(index)` is the query's sample count; `write(address, visible)`.
  template <class Result, class Write>
  void Retire(uint64_t completed, Result&& result, Write&& write) {
    while (!pending_.empty() && pending_.front().fence <= completed) {
      double sum = 0;
      for (const Query& q : pending_.front().queries) {
        sum += static_cast<double>(result(q.index)) / q.factor;
      }
      write(pending_.front().address, static_cast<uint32_t>(std::llround(sum)));
      pending_.pop_front();
    }
  }
  size_t Pending() const { return pending_.size(); }

 private:
  struct Report {
    uint32_t address;
    std::vector<Query> queries;
    uint64_t fence;
  };
  uint64_t counter_ = 0;
  std::vector<Query> counted_;
  std::deque<Report> pending_;
  std::vector<uint64_t> held_ = std::vector<uint64_t>(kQueries, 0);
};

}  // namespace gpu::d3d12
