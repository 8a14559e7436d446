#pragma once
// The log-in screen's native base; the content draws it and implements AutoLogin.

#include "engine/widgets/Widget.h"
#include "session/services/KelvoScreens.h"

class ULogIn : public UUserWidget, public IKelvoLogInScreen {
  KELVO_CLASS(ULogIn, UUserWidget)

 public:
  // Content event: sign in with the remembered user, if any.
  static constexpr const char* AutoLoginEvent = "AutoLogin";
  void AutoLogin() override { CallFunctionByName<void()>(AutoLoginEvent); }
};
