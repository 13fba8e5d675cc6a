// Units of measure: twips (1440 per inch, 20 per point, 566.929 per centimetre)
// and device units, converted with a 64-bit multiply-then-divide that rounds.
#pragma once

#include <cstdint>

namespace lumaro {

inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kTwipsPerPoint = 20;
inline constexpr double kTwipsPerCm = 566.929;

// a * b / c with a 64-bit intermediate, rounded to nearest (halves away from
// zero), as the Windows MulDiv does. Division by zero answers -1 like MulDiv.
constexpr int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  bool negative = (p < 0) != (c < 0);
  uint64_t up = p < 0 ? static_cast<uint64_t>(-p) : static_cast<uint64_t>(p);
  uint64_t uc = c < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
  uint64_t q = (up + uc / 2) / uc;
  if (q > 0x7FFFFFFFull) return -1;  // MulDiv reports overflow as -1
  return negative ? -static_cast<int32_t>(q) : static_cast<int32_t>(q);
}

// Twips to device units at the given dots per inch, and back.
constexpr int32_t TwipsToDevice(int32_t twips, int32_t dpi) {
  return MulDiv(twips, dpi, kTwipsPerInch);
}
constexpr int32_t DeviceToTwips(int32_t device, int32_t dpi) {
  return dpi <= 0 ? 0 : MulDiv(device, kTwipsPerInch, dpi);
}

constexpr int32_t RoundToInt(double v) {
  return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

constexpr int32_t InchToTwips(double inches) {
  return RoundToInt(inches * kTwipsPerInch);
}
constexpr int32_t CmToTwips(double cm) {
  return RoundToInt(cm * kTwipsPerCm);
}
constexpr int32_t PointToTwips(double points) {
  return RoundToInt(points * kTwipsPerPoint);
}
constexpr double TwipsToInch(int32_t twips) {
  return twips / static_cast<double>(kTwipsPerInch);
}
constexpr double TwipsToCm(int32_t twips) {
  return twips / kTwipsPerCm;
}
constexpr double TwipsToPoint(int32_t twips) {
  return twips / static_cast<double>(kTwipsPerPoint);
}

}  // namespace lumaro
