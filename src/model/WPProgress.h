// Nested progress ranges mapped onto one gauge of 0..100.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace lumaro {

class TWPProgress {
 public:
  // Receives gauge values 0..100.
  std::function<void(int)> OnSetGaugeValue;
  bool Enabled = true;

  // Pushes a range of `total` counts; answers the minimum count delta that moves
  // the gauge (-1 when total <= 0).
  int64_t Begin(int64_t total);
  // Share (percent) of the top range's remainder that the next nested Begin may use.
  void Weight(int percent);
  void Step(int64_t count);
  void End();
  void Reset();
  int Depth() const { return static_cast<int>(stack_.size()); }
  int LastReported() const { return last_; }

 private:
  struct Node {
    double Current = 0, End = 100;
    int Weight = 100;
    int64_t Total = 0, LastCount = 0, MinDelta = -1;
    double StepSize = 0;
  };
  void Report(int value);
  std::vector<Node> stack_;
  int last_ = 0;
};

// Ends a progress range when leaving a scope, also by an exception.
class TWPProgressScope {
 public:
  TWPProgressScope(TWPProgress& p, int64_t total) : p_(p) { p_.Begin(total); }
  ~TWPProgressScope() { p_.End(); }
  TWPProgressScope(const TWPProgressScope&) = delete;
  TWPProgressScope& operator=(const TWPProgressScope&) = delete;

 private:
  TWPProgress& p_;
};

}  // namespace lumaro
