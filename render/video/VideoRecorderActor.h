#pragma once
// AVideoRecorderActor: records what the game viewport shows into a movie
// file, one frame per engine frame while the game runs (time stamps assume
// 30 frames per second). Frames of another size than the recording's, after
// the window was resized, are skipped.

#include "engine/framework/Actor.h"
#include "render/video/VideoRecorder.h"

class AVideoRecorderActor : public AActor {
  KELVO_CLASS(AVideoRecorderActor, AActor)

 public:
  static void RegisterFunctions(UClass& Class);

  AVideoRecorderActor();

  // False without a world, its game viewport client or that client's
  // viewport, or when the file cannot be opened. A recording under way is
  // closed first.
  bool StartRecording(FString FileName);
  // Always true.
  bool StopRecording();
  bool IsRecording() const { return Encoder.IsOpen(); }

  void EndPlay(EEndPlayReason EndPlayReason) override;
  void Tick(float DeltaSeconds) override;

 private:
  FVideoRecorder Encoder;
};
