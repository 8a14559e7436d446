/*
 * Decides when a frame's progress deserves a log line and formats it. BeginFrame sets the clock
 * marks, then PassProgress and PassFinished compare the given time with the last line and return
 * either text or an empty string. The mutex covers the shared marks, while FormatLine is static
 * and touches no state.
 */
#include "engine/renderer/RenderProgress.h"

#include <algorithm>
#include <cmath>

#include "engine/core/String.h"

namespace kelvo::renderer {

FRenderProgress::FRenderProgress(FString InLabel, std::chrono::duration<double> InMinInterval)
    : Label(std::move(InLabel)), MinInterval(InMinInterval) {}

void FRenderProgress::BeginFrame(int32 PassCount, FClock::time_point Now) {
  const std::lock_guard Lock(Mutex);
  Passes = std::max(1, PassCount);
  Start = Now;
  // Counting from the frame's start makes the first line wait a full interval too.
  LastLine = Now;
}

FString FRenderProgress::PassProgress(int32 PassIndex, float Fraction, FClock::time_point Now) {
  const std::lock_guard Lock(Mutex);
  if (Now - LastLine < MinInterval) return {};
  return LineLocked(PassIndex, Fraction, Now, false);
}

FString FRenderProgress::PassFinished(int32 PassIndex, FClock::time_point Now) {
  const std::lock_guard Lock(Mutex);
  const bool bFrameEnds = PassIndex + 1 >= Passes;
  // The last pass gets past a recent line if the frame itself was long: with a 2 s interval, a
  // line at 3.0 s and the end at 3.5 s, the final line still appears.
  if (Now - LastLine < MinInterval && !(bFrameEnds && Now - Start >= MinInterval)) return {};
  return LineLocked(PassIndex, 1.0f, Now, true);
}

// The caller must hold Mutex. LastLine moves only here, so suppressed reports do not postpone the
// next line.
FString FRenderProgress::LineLocked(int32 PassIndex, float Fraction, FClock::time_point Now, bool bFinished) {
  LastLine = Now;
  return FormatLine(Label, PassIndex, Passes, Fraction, std::chrono::duration<double>(Now - Start).count(), bFinished);
}

FString FRenderProgress::FormatLine(const FString& Label, int32 PassIndex, int32 PassCount, float PassFraction,
                                    double ElapsedSeconds, bool bFinished) {
  PassCount = std::max(1, PassCount);
  PassIndex = std::clamp(PassIndex, 0, PassCount - 1);
  const double Fraction = bFinished ? 1.0 : std::clamp(double(PassFraction), 0.0, 1.0);
  // Assumes passes of equal cost. Index 1 of 4 at 0.4 gives 1.4 / 4 = 0.35, so 7 s elapsed
  // predicts 7 * 0.65 / 0.35 = 13 s left.
  const double Done = (double(PassIndex) + Fraction) / double(PassCount);
  const double Elapsed = std::max(0.0, ElapsedSeconds);
  FString Line = kelvo::str::Printf("%s: sample pass %d of %d", Label.c_str(), PassIndex + 1, PassCount);
  if (!bFinished) Line += kelvo::str::Printf(", %d%% done", int(std::floor(Fraction * 100.0)));
  Line += kelvo::str::Printf(", %.1f s elapsed", Elapsed);
  // With Done at 0 neither branch runs, which avoids dividing by zero and leaves the estimate out.
  if (Done >= 1.0)
    Line += ", done";
  else if (Done > 0.0)
    Line += kelvo::str::Printf(", about %.1f s left", Elapsed * (1.0 - Done) / Done);
  return Line;
}

}  // namespace kelvo::renderer
