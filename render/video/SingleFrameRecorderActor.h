#pragma once
// ASingleFrameRecorderActor: renders frames on request into an off-screen
// viewport of the recording's size and encodes them. While it records, the
// engine's clock moves by exactly one frame period per engine frame, so
// frames taken once per engine frame are evenly spaced in game time however
// long each takes to render.

#include <memory>

#include "engine/framework/Actor.h"
#include "render/video/RecorderDummyViewport.h"
#include "render/video/VideoRecorder.h"

class USingeFrameRecorderCustomTimeStep;

class ASingleFrameRecorderActor : public AActor {
  KELVO_CLASS(ASingleFrameRecorderActor, AActor)

 public:
  static void RegisterFunctions(UClass& Class);

  ASingleFrameRecorderActor();
  ~ASingleFrameRecorderActor() override;

  // False without a world, its game viewport client or that client's
  // viewport. Otherwise installs the time step and the off-screen viewport,
  // then opens the file (the time step stays installed when that fails, until
  // StopRecording or the end of play). A recording under way is closed first.
  bool StartRecording(FString FileName, int32 Width, int32 Height, int32 FPS);
  // Draws the game viewport client's views into the off-screen viewport and
  // encodes them; false when not recording or when the encoder refuses.
  bool RecordFrame();
  // Removes the time step; always true.
  bool StopRecording();
  bool IsRecording() const { return Encoder.IsOpen(); }

  void EndPlay(EEndPlayReason EndPlayReason) override;

 private:
  void RemoveTimeStep();
  void ReleaseViewport();

  FVideoRecorder Encoder;
  std::unique_ptr<FRecorderDummyViewport> DummyViewport;
  TWeakObjectPtr<USingeFrameRecorderCustomTimeStep> TimeStep;
};
