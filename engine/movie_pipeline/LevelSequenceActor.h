#pragma once
// ALevelSequenceActor: an actor that plays a level sequence in a world. A
// render run removes them when it ends, so the next run starts clean.

#include "engine/framework/Actor.h"
#include "engine/object/WeakObjectPtr.h"

class ULevelSequence;

class ALevelSequenceActor : public AActor {
  KELVO_CLASS(ALevelSequenceActor, AActor)

 public:
  TWeakObjectPtr<ULevelSequence> LevelSequence;
};
