#pragma once
// FKelvoRunMode: how this process runs — attended or unattended, on a cloud
// machine or not, signed in as a render node or not. The hub decides it at
// start-up (the "Cloud" switch, a settings file with render jobs) and once
// more when the account turns out to be a render node; everyone else reads it.

class UKelvoSubsystem;

class FKelvoRunMode {
 public:
  FKelvoRunMode() = default;
  // A process started with (or without) the "Cloud" switch.
  static FKelvoRunMode Started(bool bCloudSwitch) {
    FKelvoRunMode Mode;
    Mode.bCloudMachine = bCloudSwitch;
    return Mode;
  }
  // The settings file holds render jobs: the run renders them unattended.
  [[nodiscard]] FKelvoRunMode WithUnattendedJobs() const {
    FKelvoRunMode Mode = *this;
    Mode.bAutomated = true;
    return Mode;
  }
  // The signed-in account is a render node.
  [[nodiscard]] FKelvoRunMode AsRenderNode() const {
    FKelvoRunMode Mode = *this;
    Mode.bRenderNode = true;
    return Mode;
  }

  bool IsAutomated() const { return bAutomated; }
  bool IsCloudMachine() const { return bCloudMachine; }
  bool IsRenderNode() const { return bRenderNode; }
  // Nobody sits at a cloud machine or a render node: no local user file is
  // written there, and no dialog asks for a file.
  bool HasLocalUser() const { return !bCloudMachine && !bRenderNode; }
  bool WritesLocalUserFile() const { return HasLocalUser(); }
  // A cloud machine never reads the local user file, so never signs in from it.
  bool ReadsLocalUserFile() const { return !bCloudMachine; }
  bool AllowsAutoLogin() const { return !bCloudMachine; }
  // Only an attended run with a user follows edits of its settings file.
  bool WatchesSettingsFile() const { return !bAutomated && HasLocalUser(); }

  bool operator==(const FKelvoRunMode&) const = default;

 private:
  // The hub decides the mode; tests set up states no start-up makes.
  friend class UKelvoSubsystem;
  friend struct FKelvoSubsystemTestAccess;
  bool bAutomated = false;
  bool bCloudMachine = false;
  bool bRenderNode = false;
};
