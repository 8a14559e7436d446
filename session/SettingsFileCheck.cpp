/*
 * Loads a settings file, stops at the first thing that makes it unreadable, and otherwise gathers
 * the job values of the wrong kind. CheckSettingsFile goes from text to parsed root to the
 * "Renderings" list, filling Why and returning at the first failure. Once every entry is known to
 * be an object, it runs one FJobChecker per job, and these append to the same JobFaults list, so
 * one pass can report several faults. Two key tables drive the plain type checks, while "Type",
 * "Resolution" and "Settings" are checked by hand in Check.
 */
#include "session/SettingsFileCheck.h"

#include <cmath>
#include <limits>

#include "engine/core/FileHelper.h"
#include "engine/core/FileRead.h"
#include "engine/json/JsonValue.h"

namespace kelvo::session {
namespace {

using FJsonArray = std::vector<TSharedPtr<FJsonValue>>;

// The value as JSON on one line, cut short when long.
FString ValueText(const TSharedPtr<FJsonValue>& Value) {
  FJsonObject Holder;
  // The writer takes an object, so the value is wrapped under a one-letter key; a null pointer is
  // shown as JSON null.
  Holder.SetField("v", Value ? Value : std::make_shared<FJsonValueNull>());
  FString Text = kelvo::json::WriteCondensed(Holder);
  // {"v":<value>}
  const std::size_t Start = Text.find(':') + 1;
  Text = Text.substr(Start, Text.size() - Start - 1);
  constexpr std::size_t MaxShown = 80;
  if (Text.size() > MaxShown) Text = Text.substr(0, MaxShown) + "...";
  return Text;
}

bool IsWholeNumber(const FJsonValue& Value) {
  if (Value.Type != EJson::Number) return false;
  const double Number = Value.AsNumber();
  // An infinity equals its own floor, hence the separate finite test. 1920.5 fails because its
  // floor is 1920. The bound is the same on both sides, so -2147483648 is refused too.
  return std::isfinite(Number) && std::floor(Number) == Number &&
         std::fabs(Number) <= static_cast<double>(std::numeric_limits<int32>::max());
}

enum class EKind { String, Boolean, Number, Object, StringOrNull, ObjectOrNull };

const char* KindText(EKind Kind) {
  switch (Kind) {
    case EKind::String:
      return "it must be a text";
    case EKind::Boolean:
      return "it must be true or false";
    case EKind::Number:
      return "it must be a number";
    case EKind::Object:
      return "it must be an object";
    case EKind::StringOrNull:
      return "it must be a text or null";
    case EKind::ObjectOrNull:
      return "it must be an object or null";
  }
  return "";
}

bool IsKind(const FJsonValue& Value, EKind Kind) {
  switch (Kind) {
    case EKind::String:
      return Value.Type == EJson::String;
    case EKind::Boolean:
      return Value.Type == EJson::Boolean;
    case EKind::Number:
      return Value.Type == EJson::Number;
    case EKind::Object:
      return Value.Type == EJson::Object;
    case EKind::StringOrNull:
      return Value.Type == EJson::String || Value.IsNull();
    case EKind::ObjectOrNull:
      return Value.Type == EJson::Object || Value.IsNull();
  }
  return false;
}

struct FKeyKind {
  const char* Key;
  EKind Kind;
};

// Checked only when present. A null counts as a wrong type for all of these, unlike the OrNull
// kinds used for some keys under "Settings".
constexpr FKeyKind JobKeys[] = {
    {"Name", EKind::String},
    {"Enabled", EKind::Boolean},
    {"OutputFile", EKind::String},
    {"PathTracer", EKind::Boolean},
    {"AutoFrame", EKind::Boolean},
    {"AlphaMask", EKind::Boolean},
    {"FrameRate", EKind::Number},
    {"CameraPresetToApply", EKind::String},
    {"CurrentCameraPreset", EKind::Object},
};

constexpr FKeyKind SettingsKeys[] = {
    {"ModelFile", EKind::StringOrNull},     {"Name", EKind::StringOrNull},       {"CurrentScene", EKind::String},
    {"CurrentHDR", EKind::String},          {"LightRigs", EKind::ObjectOrNull},  {"CurrentLightRig", EKind::String},
    {"ShowLights", EKind::Boolean},         {"Animations", EKind::ObjectOrNull}, {"CurrentAnimation", EKind::String},
    {"CameraPresets", EKind::ObjectOrNull}, {"Materials", EKind::ObjectOrNull},  {"Scenes", EKind::ObjectOrNull},
};

class FJobChecker {
 public:
  FJobChecker(std::vector<FString>& InFaults, FString InJob) : Faults(InFaults), Job(std::move(InJob)) {}

  void Check(const FJsonObject& Object) {
    for (const FKeyKind& Key : JobKeys) CheckKind(Object, Key.Key, Key.Key, Key.Kind);
    if (const TSharedPtr<FJsonValue> Type = Object.TryGetField("Type")) {
      FString Text;
      // TryGetString fills Text for the comparisons, so it must run first; the type test then
      // insists on a real JSON string.
      if (!Type->TryGetString(Text) || Type->Type != EJson::String ||
          !(kelvo::str::EqualsIgnoreCase(Text, "Still") || kelvo::str::EqualsIgnoreCase(Text, "Movie")))
        Fault("Type", Type, "it must be \"Still\" or \"Movie\"");
    }
    if (const TSharedPtr<FJsonValue> Resolution = Object.TryGetField("Resolution")) {
      const FJsonArray* Sides = nullptr;
      // The order matters: Sides is set by TryGetArray before its size is read, and each element
      // is tested for null before it is dereferenced.
      const bool bTwoWhole = Resolution->Type == EJson::Array && Resolution->TryGetArray(Sides) && Sides->size() == 2 &&
                             (*Sides)[0] && IsWholeNumber(*(*Sides)[0]) && (*Sides)[1] && IsWholeNumber(*(*Sides)[1]);
      if (!bTwoWhole) Fault("Resolution", Resolution, "it must be two whole numbers, [width, height]");
    }
    const TSharedPtr<FJsonValue> Settings = Object.TryGetField("Settings");
    // The one key whose absence is a fault.
    if (!Settings) {
      Faults.push_back("render job '" + Job +
                       "' has no \"Settings\": it must name at least the model, scene and HDR it renders");
      return;
    }
    // Returning here keeps AsObject below from being used on a value that is not an object.
    if (Settings->Type != EJson::Object) return Fault("Settings", Settings, KindText(EKind::Object));
    const TSharedPtr<FJsonObject> Record = Settings->AsObject();
    // Looked up by its bare key but reported with its parent, for example "Settings.CurrentHDR".
    for (const FKeyKind& Key : SettingsKeys) CheckKind(*Record, Key.Key, FString("Settings.") + Key.Key, Key.Kind);
  }

 private:
  void CheckKind(const FJsonObject& Object, const char* Key, const FString& Shown, EKind Kind) {
    const TSharedPtr<FJsonValue> Value = Object.TryGetField(Key);
    if (Value && !IsKind(*Value, Kind)) Fault(Shown, Value, KindText(Kind));
  }

  void Fault(const FString& Key, const TSharedPtr<FJsonValue>& Value, const FString& Why) {
    Faults.push_back("render job '" + Job + "': \"" + Key + "\" is " + ValueText(Value) + ": " + Why);
  }

  // Refers to the caller's list, which must outlive the checker.
  std::vector<FString>& Faults;
  const FString Job;
};

// The name a fault line gives a job: its "Name", else its place in the list.
FString JobLabel(const FJsonObject& Job, std::size_t Index) {
  FString Name;
  if (const TSharedPtr<FJsonValue> Value = Job.TryGetField("Name");
      Value && Value->Type == EJson::String && Value->TryGetString(Name) && !Name.empty())
    return Name;
  // Counts from 1. If the second job has "Name": true, its label is #2 and the fault reads: render
  // job '#2': "Name" is true: it must be a text.
  return kelvo::str::Printf("#%zu", Index + 1);
}

}  // namespace

FSettingsFileCheck CheckSettingsFile(const FString& Path) {
  FSettingsFileCheck Check;
  FString Text;
  if (!kelvo::file::LoadRegularFileToString(Text, Path, FFileHelper::DefaultMaxFileSize, Check.Why)) return Check;
  if (kelvo::str::TrimStartAndEnd(Text).empty()) {
    Check.Why = "it is empty";
    return Check;
  }
  const TSharedPtr<FJsonValue> Root = kelvo::json::Parse(Text);
  if (!Root) {
    Check.Why = kelvo::str::Printf("it is not valid JSON (malformed, cut short or nested deeper than %zu levels)",
                                   kelvo::json::MaxNestingDepth);
    return Check;
  }
  if (Root->Type != EJson::Object) {
    Check.Why = "its top level is not a JSON object";
    return Check;
  }
  const TSharedPtr<FJsonValue> Renderings = Root->AsObject()->TryGetField("Renderings");
  // No "Renderings" is not an error: Why stays empty and bHasRenderJobs stays false.
  if (!Renderings) return Check;
  const FJsonArray* Jobs = nullptr;
  bool bAllObjects = Renderings->Type == EJson::Array && Renderings->TryGetArray(Jobs) && !Jobs->empty();
  // bAllObjects is tested before Jobs, which may still be null when "Renderings" is not an array.
  for (std::size_t Index = 0; bAllObjects && Index < Jobs->size(); ++Index)
    bAllObjects = (*Jobs)[Index] && (*Jobs)[Index]->Type == EJson::Object;
  if (!bAllObjects) {
    Check.Why = "its \"Renderings\" is " + ValueText(Renderings) + ", not a list of one or more render jobs";
    return Check;
  }
  // Set before the jobs are checked, so it stays true, with Why empty, even when JobFaults gets
  // lines.
  Check.bHasRenderJobs = true;
  for (std::size_t Index = 0; Index < Jobs->size(); ++Index) {
    const TSharedPtr<FJsonObject> Job = (*Jobs)[Index]->AsObject();
    FJobChecker(Check.JobFaults, JobLabel(*Job, Index)).Check(*Job);
  }
  return Check;
}

// Drops JobFaults, so an empty result says nothing about the values inside the jobs.
FString WhySettingsFileCannotBeRead(const FString& Path) { return CheckSettingsFile(Path).Why; }

}  // namespace kelvo::session
