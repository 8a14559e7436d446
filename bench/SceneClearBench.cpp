// kelvo-scene-clear-bench [components]: builds a scene of that many
// components (200,000 by default) below the subject actor's orient component,
// the way an import attaches them, and times how long clearing it takes, and
// destroying the actor that holds it. Three shapes: every component a child
// of one parent (wide), ten children to a parent (tree) and one chain (chain).

#include <cstdio>
#include <cstdlib>

#include "engine/core/PlatformTime.h"
#include "engine/framework/World.h"
#include "model/SubjectActor.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

enum class EShape { Wide, Tree, Chain };

// Components and their parents made in the order an import makes them.
void Build(ASubjectActor& Subject, EShape Shape, std::size_t Count) {
  std::vector<USceneComponent*> Made;
  Made.reserve(Count);
  for (std::size_t I = 0; I < Count; ++I) {
    USceneComponent* Parent = Subject.GetOrientComponent();
    if (Shape == EShape::Tree && I > 0) Parent = Made[(I - 1) / 10];
    if (Shape == EShape::Chain && I > 0) Parent = Made.back();
    // Like an import's transform nodes, each inside its parent.
    UObject* Outer = Parent == Subject.GetOrientComponent() ? static_cast<UObject*>(&Subject) : Parent;
    auto* Component = NewObject<USceneComponent>(Outer);
    Component->SetRelativeLocation(FVector(1, 0, 0));
    Component->AttachToComponent(Parent, FAttachmentTransformRules::KeepRelativeTransform);
    Component->RegisterComponent();
    Made.push_back(Component);
  }
}

double Seconds(double Start) { return FPlatformTime::Seconds() - Start; }

}  // namespace

int main(int argc, char** argv) {
  const std::size_t Count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  if (argc > 2 || Count == 0) {
    std::fprintf(stderr, "usage: %s [components]\n", argv[0]);
    return 2;
  }
  FLog::Get().SetMaxVerbosity(ELogVerbosity::Warning);
  kelvo::test::FKelvoTestEngine Engine;
  if (!Engine.Started() || !Engine.GetWorld()) {
    std::fprintf(stderr, "the engine did not start: %s\n", Engine.GetStartError().c_str());
    return 1;
  }
  std::printf("%-6s %10s %10s %10s %10s\n", "shape", "components", "build s", "clear s", "destroy s");
  for (const auto& [Shape, Name] :
       {std::pair{EShape::Wide, "wide"}, std::pair{EShape::Tree, "tree"}, std::pair{EShape::Chain, "chain"}}) {
    ASubjectActor* Subject = Engine.GetWorld()->SpawnActor<ASubjectActor>();
    if (!Subject) {
      std::fprintf(stderr, "could not spawn the subject actor\n");
      return 1;
    }
    double Start = FPlatformTime::Seconds();
    Build(*Subject, Shape, Count);
    const double BuildSeconds = Seconds(Start);
    Start = FPlatformTime::Seconds();
    Subject->Clear(true);
    const double ClearSeconds = Seconds(Start);
    Build(*Subject, Shape, Count);
    Start = FPlatformTime::Seconds();
    Subject->Destroy();
    const double DestroySeconds = Seconds(Start);
    std::printf("%-6s %10zu %10.3f %10.3f %10.3f\n", Name, Count, BuildSeconds, ClearSeconds, DestroySeconds);
    std::fflush(stdout);
  }
  return 0;
}
