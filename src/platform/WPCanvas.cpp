// Helpers shared by the canvases: run positions, zig-zag geometry, dash patterns.
#include "platform/WPCanvas.h"

#include <cmath>

namespace lumaro {

std::vector<int32_t> AdvancesToPositions(int32_t x0, std::span<const int32_t> advances) {
  std::vector<int32_t> x;
  x.reserve(advances.size() + 1);
  x.push_back(x0);
  for (int32_t a : advances) x.push_back(x.back() + a);
  return x;
}

std::vector<TWPPoint> ZigZagPoints(TWPPoint from, TWPPoint to, int32_t step, int32_t height) {
  std::vector<TWPPoint> points;
  const double dx = to.X - from.X;
  const double dy = to.Y - from.Y;
  const double length = std::hypot(dx, dy);
  if (step < 1) step = 1;
  points.push_back(from);
  if (length < 1e-9) return points;
  const double ux = dx / length;
  const double uy = dy / length;
  // Right of the direction of travel in a y-down system: (-uy, ux).
  const double nx = -uy;
  const double ny = ux;
  auto at = [&](double along, double off) {
    return TWPPoint{static_cast<int32_t>(std::lround(from.X + ux * along + nx * off)),
                    static_cast<int32_t>(std::lround(from.Y + uy * along + ny * off))};
  };
  int k = 1;
  for (; k * static_cast<double>(step) < length; ++k) {
    points.push_back(at(k * static_cast<double>(step), (k % 2) ? height : 0));
  }
  // The end: part of the way between the last peak and the next.
  const double rest = (length - (k - 1) * static_cast<double>(step)) / step;
  const double prev = ((k - 1) % 2) ? height : 0;
  const double next = (k % 2) ? height : 0;
  points.push_back(at(length, prev + (next - prev) * rest));
  return points;
}

std::span<const double> PenDashPattern(TWPPenStyle style) {
  static constexpr double kDot[] = {1, 1};
  static constexpr double kDash[] = {4, 2};
  static constexpr double kDashDot[] = {4, 2, 1, 2};
  static constexpr double kDashDotDot[] = {4, 2, 1, 2, 1, 2};
  switch (style) {
    case TWPPenStyle::Dot:
      return kDot;
    case TWPPenStyle::Dash:
      return kDash;
    case TWPPenStyle::DashDot:
      return kDashDot;
    case TWPPenStyle::DashDotDot:
      return kDashDotDot;
    default:
      return {};
  }
}

}  // namespace lumaro
