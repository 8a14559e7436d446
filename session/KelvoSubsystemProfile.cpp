// The account profile body: the user level, the scene and HDR names, the
// usage counters, the user's render jobs and the saved sessions.

#include <set>

#include "engine/core/PlatformTime.h"
#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"
#include "session/scenes/SceneRows.h"

FTimespan UKelvoSubsystem::GetTotalTimeIncludingThisSession() const {
  // Measured on the monotonic clock: a wall-clock change cannot make it shrink.
  const double Start = SignInState.GetSignInMonotonicSeconds();
  const double Elapsed = Start > 0 ? FPlatformTime::Seconds() - Start : 0.0;
  return TotalTime + FTimespan::FromSeconds(Elapsed > 0 ? Elapsed : 0.0);
}

void UKelvoSubsystem::SaveUserSettings(USerializer* Serializer) {
  if (!Serializer) return;
  Serializer->WriteString("Version", GetVersionText().ToString());
  const FKelvoSettings& User = AccessLevel(ESettingsLevelEnum::SL_User);
  User.WriteToSerializer(Serializer);
  {
    FSerializerScope Scenes(*Serializer, FString("Scenes"));
    std::set<FString> Written;
    for (const auto& [SceneId, Row] : GetSceneRows()) {
      FSerializerScope Scene(*Serializer, SceneId.ToString());
      Serializer->WriteText("Name", Row.Label);
      if (const FJsonObject* Settings = User.Scenes.Find(SceneId.ToString()))
        Serializer->WriteObject("Settings", Settings->Clone());
      Written.insert(kelvo::str::ToLower(SceneId.ToString()));
    }
    // Settings of a scene whose pack this sign-in does not show (or not yet)
    // are the user's all the same: a save must not drop them.
    for (const auto& [SceneId, Settings] : User.Scenes) {
      if (Written.contains(kelvo::str::ToLower(SceneId))) continue;
      FSerializerScope Scene(*Serializer, SceneId);
      Serializer->WriteString("Name", SceneId);
      Serializer->WriteObject("Settings", Settings.Clone());
    }
  }
  {
    FSerializerScope Hdrs(*Serializer, FString("HDR"));
    for (const auto& [HdrId, Row] : GetHDRIRows()) {
      FSerializerScope Hdr(*Serializer, HdrId.ToString());
      Serializer->WriteText("Name", Row.Label);
    }
  }
  {
    FSerializerScope Analytics(*Serializer, FString("Analytics"));
    Serializer->WriteInt("MonthlyTotalRenders", MonthlyTotalRenders);
    Serializer->WriteInt("StillRenders", StillRenders);
    Serializer->WriteInt("AnimationRenders", AnimationRenders);
    Serializer->WriteString("LastSeen", LastSeen);
    Serializer->WriteString("TotalTime", GetTotalTimeIncludingThisSession().ToString());
  }
  {
    FSerializerScope Renderings(*Serializer, FString("Renderings"));
    {
      FSerializerScope Still(*Serializer, FString("Still"));
      StillRenderJob.WriteToSerializer(Serializer, false);
    }
    {
      FSerializerScope Movie(*Serializer, FString("Movie"));
      MovieRenderJob.WriteToSerializer(Serializer, false);
    }
    FSerializerArrayScope Batch(*Serializer, "Batch");
    for (const FRenderJob& Job : BatchRenderJobs) {
      FSerializerScope Element(Batch);
      Job.WriteToSerializer(Serializer, true);
    }
  }
  if (Sessions.IsEmpty()) {
    Serializer->WriteNull("Sessions");
  } else {
    FSerializerScope SessionScope(*Serializer, FString("Sessions"));
    for (const auto& [SessionId, Session] : Sessions) {
      FSerializerScope Entry(*Serializer, SessionId);
      Session.WriteToSerializer(Serializer);
    }
  }
  // The sign-in reads the account's identity from the stored profile: a
  // service that keeps the body as sent would otherwise lose it, and with it
  // every content pack of the user.
  if (!SignInState.GetUserUID().empty()) Serializer->WriteString("uid", SignInState.GetUserUID());
  Serializer->WriteString("Company", SignInState.GetUserCompany());
}
