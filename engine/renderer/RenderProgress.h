#pragma once
// Progress of one frame's sample passes as log lines, each with the time
// taken so far and an estimate of the time left: at most one line per
// interval (a line when a pass ends, or while a long pass runs), and the
// frame's end whenever the frame took longer than the interval. Quick frames
// (a movie's) print nothing. Times are passed in, so the lines do not
// depend on the clock; progress within a pass may be reported from any thread.

#include <chrono>
#include <mutex>

#include "engine/core/String.h"
#include "engine/core/Types.h"

namespace kelvo::renderer {

class FRenderProgress {
 public:
  using FClock = std::chrono::steady_clock;

  explicit FRenderProgress(FString InLabel, std::chrono::duration<double> InMinInterval = std::chrono::seconds(2));

  // A frame of PassCount sample passes (at least 1) starts at Now.
  void BeginFrame(int32 PassCount, FClock::time_point Now);
  // Pass PassIndex (from 0) is Fraction done. The line to print, or empty
  // when the last line is too recent.
  FString PassProgress(int32 PassIndex, float Fraction, FClock::time_point Now);
  // Pass PassIndex has ended: a line, or empty when the last line is too
  // recent and the frame is not over.
  FString PassFinished(int32 PassIndex, FClock::time_point Now);

  // "<label>: sample pass 2 of 4[, 40% done], 3.1 s elapsed, about 9.3 s left".
  static FString FormatLine(const FString& Label, int32 PassIndex, int32 PassCount, float PassFraction,
                            double ElapsedSeconds, bool bFinished);

 private:
  FString LineLocked(int32 PassIndex, float Fraction, FClock::time_point Now, bool bFinished);

  const FString Label;
  const std::chrono::duration<double> MinInterval;
  std::mutex Mutex;
  int32 Passes = 1;
  FClock::time_point Start{};
  FClock::time_point LastLine{};
};

}  // namespace kelvo::renderer
