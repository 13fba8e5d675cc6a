// Nested progress ranges.
#include "model/WPProgress.h"

#include <cmath>

namespace lumaro {

int64_t TWPProgress::Begin(int64_t total) {
  Node n;
  if (!stack_.empty()) {
    const Node& p = stack_.back();
    n.Current = p.Current;
    if (p.Weight <= 0)
      n.End = p.Current;
    else if (p.Weight >= 100)
      n.End = p.End;
    else
      n.End = p.Current + p.Weight * (p.End - p.Current) / 100.0;
  }
  n.Total = total;
  if (total > 0) {
    n.StepSize = (n.End - n.Current) / static_cast<double>(total);
    // MinDelta is the count increase worth about one gauge unit; for example a span of 40 over 400
    // counts gives StepSize 0.1 and MinDelta 10, while a span of 0 gives StepSize 0 and MinDelta
    // 1.
    n.MinDelta = n.StepSize > 0 ? std::max<int64_t>(1, std::llround(1.0 / n.StepSize)) : 1;
  } else {
    n.StepSize = 0;
    n.MinDelta = -1;
  }
  stack_.push_back(n);
  return n.MinDelta;
}

void TWPProgress::Weight(int percent) {
  if (!stack_.empty()) stack_.back().Weight = percent;
}

void TWPProgress::Step(int64_t count) {
  if (stack_.empty()) return;
  Node& n = stack_.back();
  if (n.MinDelta < 0) return;
  if (count - n.LastCount >= n.MinDelta && n.Current < n.End) {
    int before = static_cast<int>(n.Current);
    n.Current += std::round(static_cast<double>(count - n.LastCount) * n.StepSize);
    if (n.Current > n.End) n.Current = n.End;
    // Report only when the integer gauge value actually changes, so small steps don't flood the
    // callback.
    if (static_cast<int>(n.Current) != before) Report(static_cast<int>(n.Current));
    n.LastCount = count;
  }
}

void TWPProgress::End() {
  if (stack_.empty()) return;
  int end = static_cast<int>(stack_.back().End);
  stack_.pop_back();
  if (!stack_.empty())
    stack_.back().Current = std::max(stack_.back().Current, static_cast<double>(end));
  Report(stack_.empty() ? 0 : end);
}

void TWPProgress::Reset() {
  stack_.clear();
  Report(0);
}

void TWPProgress::Report(int value) {
  last_ = value;
  if (Enabled && OnSetGaugeValue) OnSetGaugeValue(value);
}

}  // namespace lumaro
