/*
 * Records the game's view to a movie, one frame per request. StartRecording puts a fixed time step
 * on the engine, creates an off-screen viewport of the movie's size and opens the encoder;
 * RecordFrame then draws the game viewport client into that viewport, reads the pixels back and
 * encodes them. StopRecording and EndPlay both give the engine its clock back and finish the file.
 * The encoder's open state decides whether a recording is under way, while the viewport stays
 * until the next start or the destructor.
 */
#include "render/video/SingleFrameRecorderActor.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/framework/Canvas.h"
#include "engine/framework/Engine.h"
#include "engine/framework/GameViewportClient.h"
#include "engine/framework/World.h"
#include "render/video/SingeFrameRecorderCustomTimeStep.h"

KELVO_IMPLEMENT_CLASS(ASingleFrameRecorderActor, "SingleFrameRecorderActor", "/Script/VideoRecorder")

namespace {

// In kbit/s; the encoder multiplies it by 1000, giving 2,000,000 bits per second.
constexpr int32 BitRateKbps = 2000;

// Null unless the world, the engine, the client and the client's viewport all exist, so callers
// need a single check.
UGameViewportClient* ViewportClientOf(const AActor& Actor) {
  const UWorld* World = Actor.GetWorld();
  const UGameEngine* Engine = GEngine();
  UGameViewportClient* Client = World && Engine ? Engine->GetGameViewportForWorld(World) : nullptr;
  return Client && Client->GetGameViewport() ? Client : nullptr;
}

}  // namespace

void ASingleFrameRecorderActor::RegisterFunctions(UClass& Class) {
  Class.AddMemberFunction("StartRecording", &ASingleFrameRecorderActor::StartRecording);
  Class.AddMemberFunction("RecordFrame", &ASingleFrameRecorderActor::RecordFrame);
  Class.AddMemberFunction("StopRecording", &ASingleFrameRecorderActor::StopRecording);
  Class.AddMemberFunction("IsRecording", &ASingleFrameRecorderActor::IsRecording);
}

// Frames are taken only when RecordFrame is called, so the actor needs no tick.
ASingleFrameRecorderActor::ASingleFrameRecorderActor() { PrimaryActorTick.bCanEverTick = false; }

ASingleFrameRecorderActor::~ASingleFrameRecorderActor() {
  // Objects are freed together at exit: the engine may be gone by now, and
  // the time step with it.
  if (Encoder.IsOpen()) Encoder.Close();
  // Stopping and the end of play leave the viewport in place, so its resource is released here at
  // the latest.
  ReleaseViewport();
}

bool ASingleFrameRecorderActor::StartRecording(FString FileName, int32 Width, int32 Height, int32 FPS) {
  UGameViewportClient* Client = ViewportClientOf(*this);
  if (!Client) return false;
  UGameEngine* Engine = GEngine();

  // A second start replaces the first recording's time step, viewport and file.
  RemoveTimeStep();
  auto* NewTimeStep = NewObject<USingeFrameRecorderCustomTimeStep>(this);
  // The clock and the movie share one rate: at 25, each engine frame moves the game by 1/25 s,
  // which is also how long a movie frame lasts.
  NewTimeStep->FrameRate = FFrameRate(FPS, 1);
  Engine->SetCustomTimeStep(NewTimeStep);
  TimeStep = NewTimeStep;

  ReleaseViewport();
  DummyViewport = std::make_unique<FRecorderDummyViewport>(Client, Width, Height);
  DummyViewport->InitResource();

  if (!Encoder.Open(FileName, Width, Height, FPS, BitRateKbps)) {
    KELVO_LOG(LogVideoRecorder, Warning, "Recording not started: %s", Encoder.GetLastError().c_str());
    return false;
  }
  return true;
}

bool ASingleFrameRecorderActor::RecordFrame() {
  if (!Encoder.IsOpen() || !DummyViewport) return false;
  UGameViewportClient* Client = ViewportClientOf(*this);
  if (!Client) return false;
  FCanvas Canvas(DummyViewport.get(), GetWorld(), ERHIFeatureLevel::SM5, FCanvas::CDM_DeferDrawing, 1.0f);
  Client->Draw(DummyViewport.get(), &Canvas);
  // The canvas defers its drawing, so it must be flushed before the pixels are read back.
  Canvas.Flush_GameThread();
  std::vector<FColor> Pixels;
  if (!DummyViewport->ReadPixels(Pixels)) return false;
  return Encoder.EncodeFrame(Pixels);
}

bool ASingleFrameRecorderActor::StopRecording() {
  RemoveTimeStep();
  if (Encoder.IsOpen()) Encoder.Close();
  return true;
}

// An actor that leaves play in the middle of a recording still finishes its movie and hands back
// the engine's clock.
void ASingleFrameRecorderActor::EndPlay(EEndPlayReason EndPlayReason) {
  RemoveTimeStep();
  if (Encoder.IsOpen()) Encoder.Close();
  Super::EndPlay(EndPlayReason);
}

void ASingleFrameRecorderActor::RemoveTimeStep() {
  // Only our own: another object's time step installed since stays.
  const USingeFrameRecorderCustomTimeStep* Own = TimeStep.Get();
  // The weak pointer yields null once the time step is gone or was never set, so calling this
  // without a recording changes nothing on the engine.
  if (UGameEngine* Engine = GEngine(); Engine && Own && Engine->GetCustomTimeStep() == Own)
    Engine->SetCustomTimeStep(nullptr);
  TimeStep = nullptr;
}

// Does nothing without a viewport, so the first start can call it too.
void ASingleFrameRecorderActor::ReleaseViewport() {
  if (DummyViewport) DummyViewport->ReleaseResource();
  DummyViewport.reset();
}
