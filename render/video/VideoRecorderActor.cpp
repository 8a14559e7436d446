/*
 * Copies the game viewport's pixels into a movie, one frame per actor tick. Starting fixes the
 * picture size for the whole file, and a tick records nothing until a start has succeeded. The
 * viewport is looked up anew at each start and tick, so no pointer to it outlives a frame.
 * Stopping or the end of play closes the file.
 */
#include "render/video/VideoRecorderActor.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/Viewport.h"
#include "engine/framework/World.h"

KELVO_IMPLEMENT_CLASS(AVideoRecorderActor, "VideoRecorderActor", "/Script/VideoRecorder")

namespace {

// Stamps follow this rate and not DeltaSeconds: 60 ticks within one second play back as two
// seconds.
constexpr int32 LiveFramesPerSecond = 30;
constexpr int32 LiveBitRateKbps = 2000;

FViewport* GameViewportOf(const AActor& Actor) {
  const UWorld* World = Actor.GetWorld();
  const UGameEngine* Engine = GEngine();
  UGameViewportClient* Client = World && Engine ? Engine->GetGameViewportForWorld(World) : nullptr;
  return Client ? Client->GetGameViewport() : nullptr;
}

}  // namespace

void AVideoRecorderActor::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("StartRecording", &AVideoRecorderActor::StartRecording);
  Class.AddMemberFunction("StopRecording", &AVideoRecorderActor::StopRecording);
  Class.AddMemberFunction("IsRecording", &AVideoRecorderActor::IsRecording);
}

AVideoRecorderActor::AVideoRecorderActor() { PrimaryActorTick.bCanEverTick = true; }

bool AVideoRecorderActor::StartRecording(FString FileName) {
  const FViewport* Viewport = GameViewportOf(*this);
  if (!Viewport) return false;
  const FIntPoint Size = Viewport->GetSizeXY();
  if (!Encoder.Open(FileName, Size.X, Size.Y, LiveFramesPerSecond, LiveBitRateKbps)) {
    KELVO_LOG(LogVideoRecorder, Warning, "Recording not started: %s", Encoder.GetLastError().c_str());
    return false;
  }
  return true;
}

bool AVideoRecorderActor::StopRecording() {
  if (Encoder.IsOpen()) Encoder.Close();
  return true;
}

void AVideoRecorderActor::EndPlay(EEndPlayReason EndPlayReason) {
  // A recording that nobody stopped is finished here, before the base class ends play.
  if (Encoder.IsOpen()) Encoder.Close();
  Super::EndPlay(EndPlayReason);
}

void AVideoRecorderActor::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  if (!Encoder.IsOpen()) return;
  FViewport* Viewport = GameViewportOf(*this);
  std::vector<FColor> Pixels;
  // A failed read costs this one frame; the encoder stays open for the next tick.
  if (!Viewport || !Viewport->ReadPixels(Pixels)) return;
  // The encoder refuses a frame of another size than the file's.
  Encoder.EncodeFrame(Pixels);
}
