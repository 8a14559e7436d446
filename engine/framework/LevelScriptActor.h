#pragma once
// ALevelScriptActor: the script of a level. Each level that streams in spawns
// one; content classes derive from it and implement their events by name.

#include "engine/framework/Actor.h"
#include "engine/framework/Level.h"

class ALevelScriptActor : public AActor {
  KELVO_CLASS(ALevelScriptActor, AActor)

 public:
  // The level that spawned it; null once that level is gone.
  ULevel* GetLevel() const { return Level.Get(); }

 private:
  friend class ULevel;
  TWeakObjectPtr<ULevel> Level;
};
