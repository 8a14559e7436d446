#pragma once
// The content events of the screens the player controller shows. The
// look-development module's log-in and HUD bases implement them.

class IKelvoLogInScreen {
 public:
  virtual ~IKelvoLogInScreen() = default;
  // Signs in with the remembered user, if any.
  virtual void AutoLogin() = 0;
};

class IKelvoHudScreen {
 public:
  virtual ~IKelvoHudScreen() = default;
  // Told at the end of a run of render jobs.
  virtual void RenderJobsFinished() = 0;
};
