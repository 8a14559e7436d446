// The profile reply of a sign-in, read into the hub.

#include "session/KelvoSubsystem.h"
#include "session/Serializer.h"

namespace {

// No profile save may go out while the profile is read: it would write back
// a half-read profile.
class FProfileReadScope {
 public:
  // The earlier value is kept and put back rather than forced to false, so scopes can nest: an
  // inner scope that finds true leaves true behind, and the outermost one restores false.
  explicit FProfileReadScope(bool& InReading) : bReading(InReading), bWasReading(InReading) { bReading = true; }
  ~FProfileReadScope() { bReading = bWasReading; }
  FProfileReadScope(const FProfileReadScope&) = delete;
  FProfileReadScope& operator=(const FProfileReadScope&) = delete;

 private:
  // A reference to the owner's flag, so the owner must outlive the scope.
  bool& bReading;
  const bool bWasReading;
};

// An absent key leaves the level as it was. Scope makes the nested object the one that Reply reads
// from, and gives the place back on return.
void ReadLevel(const USerializer& Reply, const FString& Key, ESettingsLevelEnum Level, UKelvoSubsystem& Hub) {
  const TSharedPtr<FJsonObject> Object = Reply.ReadObject(Key);
  if (!Object) return;
  const FSerializerScope Scope(Reply, Object);
  Hub.AccessLevel(Level).LoadFromSerializer(&Reply, &Hub);
}

void ReadJob(const USerializer& Reply, const FString& Key, FRenderJob& Job, UKelvoSubsystem& Hub) {
  const TSharedPtr<FJsonObject> Object = Reply.ReadObject(Key);
  if (!Object) return;
  const FSerializerScope Scope(Reply, Object);
  Job.LoadFromSerializer(&Reply, &Hub, Hub.IsAutomatedRendering());
}

// The profile's batch jobs replace the list: a second sign-in must not add
// them again.
void ReadBatchJobs(const USerializer& Reply, UKelvoSubsystem& Hub) {
  // A missing array keeps the hub's list, while an empty one clears it.
  const std::vector<TSharedPtr<FJsonValue>>* Batch = Reply.ReadArray("Batch");
  if (!Batch) return;
  if (!Hub.BatchRenderJobs.empty()) {
    Hub.BatchRenderJobs.clear();
    Hub.OnRenderJobsChanged.Broadcast(false, -1);
  }
  for (const TSharedPtr<FJsonValue>& Element : *Batch) {
    const TSharedPtr<FJsonObject>* Object = nullptr;
    // An element that is not an object is passed over before a job is added for it, so it leaves
    // no blank job in the list.
    if (!Element || !Element->TryGetObject(Object) || !*Object) continue;
    const FSerializerScope Scope(Reply, *Object);
    // This broadcasts and asks for a profile save for each element; the flag that ApplyUserProfile
    // holds is what keeps those saves back.
    Hub.AddNewRenderJob();
    // A handler of the change event may have edited the list: read into the last job.
    if (!Hub.BatchRenderJobs.empty())
      Hub.BatchRenderJobs.back().LoadFromSerializer(&Reply, &Hub, Hub.IsAutomatedRendering());
  }
}

void ReadRenderings(const USerializer& Reply, UKelvoSubsystem& Hub) {
  const TSharedPtr<FJsonObject> Renderings = Reply.ReadObject("Renderings");
  if (!Renderings) return;
  const FSerializerScope Scope(Reply, Renderings);
  ReadJob(Reply, "Movie", Hub.MovieRenderJob, Hub);
  ReadJob(Reply, "Still", Hub.StillRenderJob, Hub);
  ReadBatchJobs(Reply, Hub);
}

void ReadAnalytics(const USerializer& Reply, UKelvoSubsystem& Hub) {
  const TSharedPtr<FJsonObject> Analytics = Reply.ReadObject("Analytics");
  if (!Analytics) return;
  const FSerializerScope Scope(Reply, Analytics);
  Reply.ReadInt("MonthlyTotalRenders", Hub.MonthlyTotalRenders);
  Reply.ReadInt("StillRenders", Hub.StillRenders);
  Reply.ReadInt("AnimationRenders", Hub.AnimationRenders);
  Reply.ReadLocalizedString("LastSeen", Hub.LastSeen);
  FString TotalTime;
  Reply.ReadString("TotalTime", TotalTime);
  FTimespan Parsed;
  // A text that does not parse keeps the total the hub already had.
  if (FTimespan::Parse(TotalTime, Parsed)) Hub.SetStoredTotalTime(Parsed);
}

void ReadSessions(const USerializer& Reply, UKelvoSubsystem& Hub) {
  const TSharedPtr<FJsonObject> Sessions = Reply.ReadObject("Sessions");
  if (!Sessions) return;
  // The sessions are gathered apart and moved in at the end, so the reply's set replaces the hub's
  // as a whole: a session the reply lacks is gone afterwards, and handlers never meet a
  // half-filled map.
  TMap<FString, FKelvoSettings> Read;
  for (const auto& [SessionId, Value] : Sessions->Values) {
    const TSharedPtr<FJsonObject>* Object = nullptr;
    if (!Value || !Value->TryGetObject(Object) || !*Object) continue;
    const FSerializerScope Scope(Reply, *Object);
    FKelvoSettings Session;
    Session.LoadFromSerializer(&Reply, &Hub);
    Read.Add(SessionId, std::move(Session));
  }
  Hub.Sessions = std::move(Read);
}

}  // namespace

void UKelvoSubsystem::ApplyUserProfile(const USerializer& Reply) {
  UKelvoSubsystem& Hub = *this;
  const FProfileReadScope Reading(bReadingProfile);
  ReadLevel(Reply, "defSettings", ESettingsLevelEnum::SL_Default, Hub);
  ReadLevel(Reply, "entSettings", ESettingsLevelEnum::SL_Enterprise, Hub);
  const TSharedPtr<FJsonObject> User = Reply.ReadObject("usrSettings");
  // Without a user object the two levels above still apply, but jobs, counters, sessions and
  // identity stay as they are.
  if (!User) return;
  const FSerializerScope Scope(Reply, User);
  // The calls from here on read inside the user object, which is where SaveUserSettings puts the
  // renderings, analytics, sessions and identity beside the user level.
  Hub.AccessLevel(ESettingsLevelEnum::SL_User).LoadFromSerializer(&Reply, &Hub);
  ReadRenderings(Reply, Hub);
  ReadAnalytics(Reply, Hub);
  ReadSessions(Reply, Hub);
  // Absent fields keep what the hub had.
  FString Uid = SignInState.GetUserUID();
  FString Company = SignInState.GetUserCompany();
  Reply.ReadString("uid", Uid);
  Reply.ReadString("Company", Company);
  // The row getters return nothing while the uid is empty and pass the company on to the pack
  // lists, so both values decide what content the user sees.
  SignInState.SetUserUID(std::move(Uid));
  SignInState.SetUserCompany(std::move(Company));
}
