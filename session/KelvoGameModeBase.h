#pragma once

#include "engine/framework/GameMode.h"

class AKelvoGameModeBase : public AGameModeBase {
  KELVO_CLASS(AKelvoGameModeBase, AGameModeBase)

 public:
  void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage) override;

  // Content event: the content starts the account's profile-save request from it.
  void SaveSettings() { CallFunctionByName<void()>("SaveSettings"); }
};
