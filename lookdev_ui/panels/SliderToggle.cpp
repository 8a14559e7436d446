/*
 * Cuts a float to a number of decimals by scaling it, dropping the fraction in an integer cast and
 * dividing back.
 */
#include "lookdev_ui/panels/SliderToggle.h"

#include <cmath>

KELVO_IMPLEMENT_CLASS(USliderToggle, "SliderToggle", "/Script/KELVO")

void USliderToggle::RegisterFunctions(UClass& Class) {
  Class.AddFunction<float(UObject*, float, int32)>(
      "TrncDgts", [](UObject*, float InFloat, int32 NumFractDigits) { return TrncDgts(InFloat, NumFractDigits); });
}

float USliderToggle::TrncDgts(float InFloat, int32 NumFractDigits) {
  if (InFloat == 0.0f || std::isnan(InFloat)) return 0.0f;
  // 3.14159 with 2 digits scales to 314.159, is cast to 314 and gives 3.14. Negative counts cut
  // before the point: 123.4 with -1 gives 12, then 120.
  const float Scale = static_cast<float>(std::pow(10.0, static_cast<double>(static_cast<float>(NumFractDigits))));
  const double Scaled = static_cast<double>(Scale * InFloat);
  // Outside the int32 range (or with an infinite scale) there is nothing to cut off.
  if (!std::isfinite(Scaled) || !std::isfinite(Scale) || Scale == 0.0f || Scaled >= 2147483648.0 ||
      Scaled <= -2147483649.0)
    return InFloat;
  return static_cast<float>(static_cast<int32>(Scaled)) / Scale;
}
