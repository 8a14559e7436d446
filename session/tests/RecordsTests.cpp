/*
 * Checks settings records and render jobs as values: how += lays one record over another, what
 * copies and moves keep, and what a job reports for fields that were not set. Much of it rests on
 * the difference between an unset field, which leaves the target alone in an overlay, and a field
 * set to an empty value, which replaces it. The helpers turn a record into optional texts and
 * ordered key lists, so one call compares a large part of its state. The records point to objects
 * that the fixture creates and releases after each test. The last tests cover the settings
 * function library and the registration of the record classes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "session/KelvoSettings.h"
#include "session/KelvoSettingsFunctionLibrary.h"
#include "session/RenderJob.h"
#include "session/materials/MaterialData.h"
#include "session/presets/CameraPreset.h"
#include "session/presets/KelvoAnimation.h"
#include "session/presets/KelvoLightRig.h"

namespace {

// The optional fields and the read-only flag of a record, as text, so that
// expectations read as designated initialisers and failures print readably.
struct FScalarFields {
  // These defaults describe a default-constructed record, so a field left out of an expectation
  // means "unset", and a left-out bReadOnly means true.
  bool bReadOnly = true;
  std::optional<FString> ModelFile;
  std::optional<FString> CurrentScene;
  std::optional<FString> CurrentHDR;
  std::optional<FString> Name;
  std::optional<FString> CurrentLightRig;
  std::optional<bool> ShowLights;
  std::optional<FString> CurrentAnimation;
};

std::optional<FString> NameText(const TOptional<FName>& name) {
  // An unset name stays nullopt while one set to NAME_None becomes an empty string, so an
  // expectation can tell the two apart.
  if (!name) return std::nullopt;
  // The tables write the empty name as "".
  return name->IsNone() ? FString() : name->ToString();
}

// Compares the single-valued fields and leaves the maps to the callers. EXPECT is used throughout,
// so one run reports each field that differs.
void ExpectScalars(const FKelvoSettings& actual, const FScalarFields& expected) {
  EXPECT_EQ(actual.bReadOnly, expected.bReadOnly);
  EXPECT_EQ(actual.ModelFile, expected.ModelFile);
  EXPECT_EQ(NameText(actual.CurrentScene), expected.CurrentScene);
  EXPECT_EQ(NameText(actual.CurrentHDR), expected.CurrentHDR);
  EXPECT_EQ(actual.Name, expected.Name);
  EXPECT_EQ(actual.CurrentLightRig, expected.CurrentLightRig);
  EXPECT_EQ(actual.ShowLights, expected.ShowLights);
  EXPECT_EQ(actual.CurrentAnimation, expected.CurrentAnimation);
}

// CurrentHDR and Name are left out because a neutral record keeps them unset; the other optional
// fields are set, mostly to empty values.
const FScalarFields NeutralScalars{
    .ModelFile = "", .CurrentScene = "", .CurrentLightRig = "", .ShowLights = true, .CurrentAnimation = ""};

// Copies the map in its iteration order, so comparing the result checks the order of the entries
// as well as their contents.
template <class V>
std::vector<std::pair<FString, V>> Entries(const TMap<FString, V>& map) {
  return {map.begin(), map.end()};
}

std::vector<FString> SceneKeys(const FKelvoSettings& s, const FString& sceneId) {
  const FJsonObject* scene = s.Scenes.Find(sceneId);
  // A missing scene gives a marker text, which keeps it distinct from a scene that exists but has
  // no keys.
  return scene ? scene->Values.GetKeys() : std::vector<FString>{"<no scene>"};
}

// The values are null because SceneKeys looks at the keys alone.
FJsonObject SceneWithKeys(std::initializer_list<const char*> keys) {
  FJsonObject scene;
  for (const char* key : keys) scene.Values.Add(key, nullptr);
  return scene;
}

class RecordsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The objects are marked first so that the collection that follows can free them. Pointers to
    // them must not be used after this point.
    for (UObject* o : Made) o->MarkAsGarbage();
    CollectGarbage();
  }

  // Creates an object and enters it in Made, which is how TearDown finds it; an object made
  // directly with NewObject would not be marked there.
  template <class T>
  T* Make() {
    T* made = NewObject<T>();
    Made.push_back(made);
    return made;
  }

  // A record with every field set and an entry in every map.
  FKelvoSettings Full() {
    // The flags are false on purpose: a default record is read-only and a neutral one shows
    // lights, so a value that was lost or reset becomes visible. Repeated calls share the same
    // fixture objects.
    FKelvoSettings s;
    s.bReadOnly = false;
    s.ModelFile = "/models/chair.glb";
    s.CurrentScene = FName("Scene_FlatBackground:FlatBackground");
    s.CurrentHDR = FName("SceneHDR:Sky");
    s.Name = "Mine";
    s.LightRigs.Add("Rig", RigA);
    s.CurrentLightRig = "Rig";
    s.ShowLights = false;
    s.Animations.Add("Spin", AnimA);
    s.CurrentAnimation = "Spin";
    s.CameraPresets.Add("Front", PresetA);
    s.CustomMaterials.Add("Leather", MaterialA);
    s.Scenes.Add("Scene_HDR:HDR", SceneWithKeys({"CurrentHDR", "HDR"}));
    return s;
  }
  // Mirrors the single-valued fields that Full() sets, so the two have to be changed together.
  const FScalarFields FullScalars{.bReadOnly = false,
                                  .ModelFile = "/models/chair.glb",
                                  .CurrentScene = "Scene_FlatBackground:FlatBackground",
                                  .CurrentHDR = "SceneHDR:Sky",
                                  .Name = "Mine",
                                  .CurrentLightRig = "Rig",
                                  .ShowLights = false,
                                  .CurrentAnimation = "Spin"};

  // Compares object pointers, so it passes only if the record refers to the same objects, not to
  // equal copies. It has to follow the entries that Full() adds.
  void ExpectFullMaps(const FKelvoSettings& s) {
    EXPECT_EQ(Entries(s.LightRigs), (std::vector<std::pair<FString, UKelvoLightRig*>>{{"Rig", RigA}}));
    EXPECT_EQ(Entries(s.Animations), (std::vector<std::pair<FString, UKelvoAnimation*>>{{"Spin", AnimA}}));
    EXPECT_EQ(Entries(s.CameraPresets), (std::vector<std::pair<FString, UCameraPreset*>>{{"Front", PresetA}}));
    EXPECT_EQ(Entries(s.CustomMaterials), (std::vector<std::pair<FString, UMaterialData*>>{{"Leather", MaterialA}}));
    EXPECT_EQ(SceneKeys(s, "Scene_HDR:HDR"), (std::vector<FString>{"CurrentHDR", "HDR"}));
  }

  // Must stay declared before the object members below: members are initialised in declaration
  // order, and their initialisers call Make, which appends to this vector.
  std::vector<UObject*> Made;
  UKelvoLightRig* RigA = Make<UKelvoLightRig>();
  // The B objects and RigOther serve as overlay or additional entries, so a check can tell by
  // pointer which side an entry came from.
  UKelvoLightRig* RigB = Make<UKelvoLightRig>();
  UKelvoLightRig* RigOther = Make<UKelvoLightRig>();
  UKelvoAnimation* AnimA = Make<UKelvoAnimation>();
  UKelvoAnimation* AnimB = Make<UKelvoAnimation>();
  UCameraPreset* PresetA = Make<UCameraPreset>();
  UCameraPreset* PresetB = Make<UCameraPreset>();
  UMaterialData* MaterialA = Make<UMaterialData>();
  UMaterialData* MaterialB = Make<UMaterialData>();
};

TEST_F(RecordsTest, OverlayTable) {
  struct FCase {
    const char* Label;
    // Functions build the records, so each case starts from a fresh target that no earlier case
    // has changed.
    std::function<FKelvoSettings()> MakeTarget;
    // Null overlays the target onto itself.
    std::function<FKelvoSettings()> MakeOverlay;
    // Receives the target after the overlay has been applied.
    std::function<void(const FKelvoSettings&)> Check;
  };
  const std::vector<FCase> cases = {
      {"fields unset in the overlay keep the target's values", [&] { return Full(); }, [] { return FKelvoSettings(); },
       [&](const FKelvoSettings& r) {
         ExpectScalars(r, FullScalars);
         ExpectFullMaps(r);
       }},
      {"set fields replace the target's", [&] { return Full(); },
       [] {
         // Each field set here differs from the one in Full(). Name stays unset, and the default
         // read-only flag of true must not reach the target, which is expected to remain false.
         FKelvoSettings b;
         b.ModelFile = "/models/table.fbx";
         b.CurrentScene = FName("Scene_HDR:HDR");
         b.CurrentHDR = FName("SceneHDR:Grey");
         b.CurrentLightRig = "Studio";
         b.ShowLights = true;
         b.CurrentAnimation = "Orbit";
         return b;
       },
       [](const FKelvoSettings& r) {
         ExpectScalars(r, {.bReadOnly = false,
                           .ModelFile = "/models/table.fbx",
                           .CurrentScene = "Scene_HDR:HDR",
                           .CurrentHDR = "SceneHDR:Grey",
                           .Name = "Mine",
                           .CurrentLightRig = "Studio",
                           .ShowLights = true,
                           .CurrentAnimation = "Orbit"});
       }},
      {"fields set to empty values replace the target's", [&] { return Full(); },
       [] {
         // An empty text or NAME_None counts as a value and wins over the target's. ShowLights has
         // no empty form, so true is used to replace the false from Full().
         FKelvoSettings b;
         b.ModelFile = "";
         b.CurrentScene = NAME_None;
         b.CurrentHDR = NAME_None;
         b.CurrentLightRig = "";
         b.ShowLights = true;
         b.CurrentAnimation = "";
         return b;
       },
       [](const FKelvoSettings& r) {
         ExpectScalars(r, {.bReadOnly = false,
                           .ModelFile = "",
                           .CurrentScene = "",
                           .CurrentHDR = "",
                           .Name = "Mine",
                           .CurrentLightRig = "",
                           .ShowLights = true,
                           .CurrentAnimation = ""});
       }},
      {"set fields fill an unset target", [] { return FKelvoSettings(); }, [&] { return Full(); },
       [&](const FKelvoSettings& r) {
         // The read-only flag and the name are left out, so the target must keep its own default
         // true and unset name although the overlay carries false and "Mine".
         ExpectScalars(r, {.ModelFile = "/models/chair.glb",
                           .CurrentScene = "Scene_FlatBackground:FlatBackground",
                           .CurrentHDR = "SceneHDR:Sky",
                           .CurrentLightRig = "Rig",
                           .ShowLights = false,
                           .CurrentAnimation = "Spin"});
         ExpectFullMaps(r);
       }},
      {"Name and bReadOnly are never overlaid",
       [] {
         // Both fields differ between the sides: false must not become true, and an unset name
         // must not be filled with "Other".
         FKelvoSettings a;
         a.bReadOnly = false;
         return a;
       },
       [] {
         FKelvoSettings b;
         b.bReadOnly = true;
         b.Name = "Other";
         return b;
       },
       [](const FKelvoSettings& r) { ExpectScalars(r, {.bReadOnly = false}); }},
      {"a set Name is not replaced",
       [] {
         FKelvoSettings a;
         a.Name = "Mine";
         return a;
       },
       [] {
         // The overlay's name is set, though empty, which would be enough to replace any of the
         // overlaid fields.
         FKelvoSettings b;
         b.Name = "";
         return b;
       },
       [](const FKelvoSettings& r) { ExpectScalars(r, {.Name = "Mine"}); }},
      {"ids differing only in case are one entry holding the overlay's object",
       [&] {
         FKelvoSettings a = Full();
         a.LightRigs.Add("Other", RigOther);
         return a;
       },
       [&] {
         FKelvoSettings b;
         // "RIG" meets the existing "Rig", so that entry takes RigB and keeps its key and its
         // place. "New" has no match and is added at the end, pointing to the same object as
         // "Other".
         b.LightRigs.Add("RIG", RigB);
         b.LightRigs.Add("New", RigOther);
         b.Animations.Add("spin", AnimB);
         b.CameraPresets.Add("FRONT", PresetB);
         b.CustomMaterials.Add("leather", MaterialB);
         return b;
       },
       [&](const FKelvoSettings& r) {
         // The expected order is the target's two entries first and the overlay's new one last.
         EXPECT_EQ(Entries(r.LightRigs), (std::vector<std::pair<FString, UKelvoLightRig*>>{
                                             {"Rig", RigB}, {"Other", RigOther}, {"New", RigOther}}));
         EXPECT_EQ(Entries(r.Animations), (std::vector<std::pair<FString, UKelvoAnimation*>>{{"Spin", AnimB}}));
         EXPECT_EQ(Entries(r.CameraPresets), (std::vector<std::pair<FString, UCameraPreset*>>{{"Front", PresetB}}));
         EXPECT_EQ(Entries(r.CustomMaterials),
                   (std::vector<std::pair<FString, UMaterialData*>>{{"Leather", MaterialB}}));
       }},
      {"a scene's data is replaced whole, other scenes are kept",
       [&] {
         FKelvoSettings a = Full();
         a.Scenes.Add("Scene_FlatBackground:FlatBackground", SceneWithKeys({"Colour"}));
         return a;
       },
       [] {
         FKelvoSettings b;
         // The target's scene has the keys CurrentHDR and HDR, the overlay's only HDR. Merging the
         // two would leave both keys, so the single remaining key proves a replacement. Matching
         // the lower-case id also keeps the scene count at 2 instead of 3.
         b.Scenes.Add("scene_hdr:hdr", SceneWithKeys({"HDR"}));
         return b;
       },
       [](const FKelvoSettings& r) {
         EXPECT_EQ(r.Scenes.Num(), 2u);
         EXPECT_EQ(SceneKeys(r, "Scene_HDR:HDR"), (std::vector<FString>{"HDR"}));
         EXPECT_EQ(SceneKeys(r, "Scene_FlatBackground:FlatBackground"), (std::vector<FString>{"Colour"}));
       }},
      {"overlaying a record onto itself changes nothing", [&] { return Full(); }, nullptr,
       [&](const FKelvoSettings& r) {
         // An overlay that emptied a map before reading the other side, or that was upset by
         // adding to the map it walks through, would fail here, since both sides are one object.
         ExpectScalars(r, FullScalars);
         ExpectFullMaps(r);
       }},
      {"a default record onto a neutral one leaves the neutral values", [] { return FKelvoSettings::Neutral(); },
       [] { return FKelvoSettings(); },
       [](const FKelvoSettings& r) {
         // The default record has nothing set, so the neutral record's empty values must stay set
         // rather than turn into unset fields.
         ExpectScalars(r, NeutralScalars);
         EXPECT_TRUE(r.LightRigs.IsEmpty() && r.Animations.IsEmpty() && r.CameraPresets.IsEmpty() &&
                     r.CustomMaterials.IsEmpty() && r.Scenes.IsEmpty());
       }},
  };

  for (const FCase& c : cases) {
    SCOPED_TRACE(c.Label);
    FKelvoSettings target = c.MakeTarget();
    // A std::function built from nullptr tests false. The self-overlay needs its own branch
    // because a factory would return a second object rather than the target itself.
    if (c.MakeOverlay) {
      const FKelvoSettings overlay = c.MakeOverlay();
      target += overlay;
    } else {
      target += target;
    }
    c.Check(target);
  }
}

TEST_F(RecordsTest, DefaultAndNeutralRecords) {
  const FKelvoSettings byDefault;
  // The empty braces stand for the defaults of FScalarFields: read-only, with the optional fields
  // unset.
  ExpectScalars(byDefault, {});
  EXPECT_TRUE(byDefault.LightRigs.IsEmpty() && byDefault.Scenes.IsEmpty());
  ExpectScalars(FKelvoSettings::Neutral(), NeutralScalars);
}

TEST_F(RecordsTest, CopiesAndMovesKeepFieldStates) {
  struct FCase {
    const char* Label;
    // Takes the source by non-const reference so that the moving cases can empty it and the test
    // can inspect it afterwards.
    std::function<FKelvoSettings(FKelvoSettings&)> Transfer;
    bool bEmptiesSource;
  };
  // The assignments go into a neutral record, in which several fields are already set, so they
  // have to replace values as well as fill unset fields.
  const std::vector<FCase> cases = {
      {"copy construction", [](FKelvoSettings& s) { return FKelvoSettings(s); }, false},
      {"copy assignment",
       [](FKelvoSettings& s) {
         FKelvoSettings d = FKelvoSettings::Neutral();
         d = s;
         return d;
       },
       false},
      {"move construction", [](FKelvoSettings& s) { return FKelvoSettings(std::move(s)); }, true},
      {"move assignment",
       [](FKelvoSettings& s) {
         FKelvoSettings d = FKelvoSettings::Neutral();
         d = std::move(s);
         return d;
       },
       true},
  };
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.Label);
    FKelvoSettings source = Full();
    source.CurrentHDR.reset();     // unset stays unset
    source.CurrentAnimation = "";  // set-empty stays set
    // Starts from the full expectation and repeats the two changes made to the source, one field
    // unset and one set to empty.
    FScalarFields expected = FullScalars;
    expected.CurrentHDR.reset();
    expected.CurrentAnimation = "";

    const FKelvoSettings result = c.Transfer(source);
    ExpectScalars(result, expected);
    EXPECT_EQ(Entries(result.LightRigs), (std::vector<std::pair<FString, UKelvoLightRig*>>{{"Rig", RigA}}));
    EXPECT_EQ(SceneKeys(result, "Scene_HDR:HDR"), (std::vector<FString>{"CurrentHDR", "HDR"}));

    // An optional that has been moved from still holds a value, so ModelFile goes from
    // "/models/chair.glb" to a set but empty text. The scene name and the flags keep their values,
    // and the maps end up empty.
    if (c.bEmptiesSource) {
      // Which fields are set survives; their text does not.
      ExpectScalars(source, {.bReadOnly = false,
                             .ModelFile = "",
                             .CurrentScene = "Scene_FlatBackground:FlatBackground",
                             .Name = "",
                             .CurrentLightRig = "",
                             .ShowLights = false,
                             .CurrentAnimation = ""});
      EXPECT_TRUE(source.LightRigs.IsEmpty() && source.Animations.IsEmpty() && source.CameraPresets.IsEmpty() &&
                  source.CustomMaterials.IsEmpty() && source.Scenes.IsEmpty());
    } else {
      // Copying must leave the source as it was, including its unset CurrentHDR.
      ExpectScalars(source, expected);
      ExpectFullMaps(source);
    }
  }
}

TEST_F(RecordsTest, CopyAssignmentToItselfChangesNothing) {
  FKelvoSettings s = Full();
  // The reference makes both sides the same object without writing s = s, which a compiler may
  // warn about. An assignment that cleared its target first would lose the data here.
  const FKelvoSettings& alias = s;
  s = alias;
  ExpectScalars(s, FullScalars);
  ExpectFullMaps(s);
}

TEST_F(RecordsTest, DefaultRenderJobReportsDocumentedValues) {
  const FRenderJob job;
  EXPECT_EQ(job.Type, ERenderJobTypeEnum::RT_STILL);
  EXPECT_TRUE(job.bEnabled);
  EXPECT_FALSE(job.bExpanded || job.bPathTracer || job.bAutoFrame);
  // These fields are optionals, so each operand asks whether a value is set, not whether it is
  // zero or false.
  EXPECT_FALSE(job.Name || job.OutputFile || job.ResX || job.ResY || job.bAlphaMask || job.FrameRate ||
               job.CameraPresetToApply);
  ExpectScalars(job.Settings, {});
  EXPECT_EQ(job.TempCameraPreset, nullptr);

  // The getters supply a fallback for an unset field without storing it, which is why the fields
  // above are unset while the resolution reads 1920 by 1080.
  EXPECT_EQ(job.GetName(), "Job Name");
  EXPECT_EQ(job.GetType(), ERenderJobTypeEnum::RT_STILL);
  EXPECT_EQ(job.GetOutputFile(), "");
  EXPECT_EQ(job.GetResX(), 1920);
  EXPECT_EQ(job.GetResY(), 1080);
  EXPECT_FALSE(job.GetAlphaMask());
  EXPECT_EQ(job.GetFrameRate(), 30);
  EXPECT_EQ(job.GetCameraPresetToApply(), "CURRENT");
  // The scene, light rig and animation ids are taken from the job's Settings, where nothing is set
  // yet.
  EXPECT_EQ(job.GetSceneId().ToString(), "CURRENT");
  EXPECT_EQ(job.GetLightRigId(), "CURRENT");
  EXPECT_EQ(job.GetAnimationId(), "CURRENT");
}

TEST_F(RecordsTest, RenderJobReportsSetValues) {
  FRenderJob job;
  // A new job already has its type set to still, so it must be reset to reach the fallback for an
  // unset type.
  job.Type.reset();
  EXPECT_EQ(job.GetType(), ERenderJobTypeEnum::RT_STILL) << "an unset type is a still";
  job.Type = ERenderJobTypeEnum::RT_MOVIE;
  // Empty and zero values count as set: the name must read "" and not "Job Name", and a ResY of 0
  // must not turn into 1080. The same goes for the NAME_None scene and the empty light rig, which
  // must not read as "CURRENT".
  job.Name = "";
  job.ResX = 640;
  job.ResY = 0;
  job.FrameRate = 24;
  job.bAlphaMask = true;
  job.CameraPresetToApply = "Front";
  job.Settings.CurrentScene = NAME_None;
  job.Settings.CurrentLightRig = "";
  job.Settings.CurrentAnimation = "Orbit";
  EXPECT_EQ(job.GetType(), ERenderJobTypeEnum::RT_MOVIE);
  EXPECT_EQ(job.GetName(), "");
  EXPECT_EQ(job.GetResX(), 640);
  EXPECT_EQ(job.GetResY(), 0);
  EXPECT_EQ(job.GetFrameRate(), 24);
  EXPECT_TRUE(job.GetAlphaMask());
  EXPECT_EQ(job.GetCameraPresetToApply(), "Front");
  EXPECT_TRUE(job.GetSceneId().IsNone());
  EXPECT_EQ(job.GetLightRigId(), "");
  EXPECT_EQ(job.GetAnimationId(), "Orbit");
}

TEST_F(RecordsTest, RenderJobCopiesShareTheTemporaryCameraPreset) {
  FRenderJob job;
  job.Name = "Hero";
  job.ResX = 800;
  job.bPathTracer = true;
  job.bEnabled = false;
  job.Settings = Full();
  job.TempCameraPreset = PresetA;

  // Copy construction and copy assignment are separate operations, so both results go through the
  // same checks.
  const FRenderJob copied(job);
  FRenderJob assigned;
  assigned = job;
  for (const FRenderJob* c : std::initializer_list<const FRenderJob*>{&copied, &assigned}) {
    // The copies point to the same preset object, so a change made to it through one job is seen
    // by the others.
    EXPECT_EQ(c->TempCameraPreset, PresetA);
    EXPECT_EQ(c->Name, job.Name);
    EXPECT_EQ(c->ResX, 800);
    EXPECT_FALSE(c->ResY.has_value());
    EXPECT_TRUE(c->bPathTracer);
    EXPECT_FALSE(c->bEnabled);
    ExpectScalars(c->Settings, FullScalars);
  }

  // Moving must carry the preset pointer and the settings maps over to the new job.
  const FRenderJob moved(std::move(job));
  EXPECT_EQ(moved.TempCameraPreset, PresetA);
  ExpectFullMaps(moved.Settings);
  EXPECT_TRUE(job.Settings.LightRigs.IsEmpty()) << "the settings move with their own operation";
}

// The value 7 belongs to neither named type and must give an empty text.
TEST(RenderJobTypeTest, FullNames) {
  const std::vector<std::pair<ERenderJobTypeEnum, FString>> cases = {
      {ERenderJobTypeEnum::RT_STILL, "ERenderJobTypeEnum::RT_STILL"},
      {ERenderJobTypeEnum::RT_MOVIE, "ERenderJobTypeEnum::RT_MOVIE"},
      {static_cast<ERenderJobTypeEnum>(7), ""},
  };
  for (const auto& [type, name] : cases) EXPECT_EQ(GetRenderJobTypeFullName(type), name);
}

TEST(KelvoSettingsFunctionLibraryTest, NameAndModelFile) {
  FKelvoSettings s;
  // An unset name falls back to "Setting Name", an unset model file to an empty text. The neutral
  // record's model file is set but empty, so this getter's result does not tell those two states
  // apart.
  EXPECT_EQ(UKelvoSettingsFunctionLibrary::GetKelvoSettingName(s), "Setting Name");
  EXPECT_EQ(UKelvoSettingsFunctionLibrary::GetStartupModelFileName(s), "");
  EXPECT_EQ(UKelvoSettingsFunctionLibrary::GetStartupModelFileName(FKelvoSettings::Neutral()), "");

  UKelvoSettingsFunctionLibrary::SetKelvoSettingName(s, "");
  EXPECT_TRUE(s.Name.has_value()) << "an empty name is still a name";
  // The fallback depends on whether the field is set, not on its text, so the stored empty name is
  // returned as it is.
  EXPECT_EQ(UKelvoSettingsFunctionLibrary::GetKelvoSettingName(s), "");

  UKelvoSettingsFunctionLibrary::SetKelvoSettingName(s, "Evening");
  s.ModelFile = "/models/lamp.gltf";
  EXPECT_EQ(UKelvoSettingsFunctionLibrary::GetKelvoSettingName(s), "Evening");
  EXPECT_EQ(UKelvoSettingsFunctionLibrary::GetStartupModelFileName(s), "/models/lamp.gltf");
}

TEST(KelvoSettingsFunctionLibraryTest, CallableByNameFromContent) {
  // Calling by name needs an object, so an instance is created here although the functions are
  // static when called directly.
  UKelvoSettingsFunctionLibrary* library = NewObject<UKelvoSettingsFunctionLibrary>();
  FKelvoSettings s;
  // The reference in the signature lets the call write into s itself; the next check depends on
  // finding "Night" there.
  EXPECT_TRUE(library->CallFunctionByName<void(FKelvoSettings&, FString)>("SetKelvoSettingName", s, FString("Night")));
  // The result is an optional, so the comparison fails both for a wrong text and for a call that
  // was not answered.
  EXPECT_EQ(library->CallFunctionByName<FString(const FKelvoSettings&)>("GetKelvoSettingName", s), "Night");
  s.ModelFile = "m.glb";
  EXPECT_EQ(library->CallFunctionByName<FString(const FKelvoSettings&)>("GetStartupModelFileName", s), "m.glb");
  library->MarkAsGarbage();
  CollectGarbage();
}

TEST(RecordClassesTest, RegisteredInTheKelvoPackage) {
  struct FCase {
    UClass* Class;
    const char* Path;
    UClass* Super;
  };
  // A path joins the package to the class name without its leading U, as in UCameraPreset and
  // "/Script/KELVO.CameraPreset". The camera preset, animation and light rig derive from the
  // common preset base, while the material data derives from UObject directly.
  const std::vector<FCase> cases = {
      {UKelvoSettingsFunctionLibrary::StaticClass(), "/Script/KELVO.KelvoSettingsFunctionLibrary",
       UObject::StaticClass()},
      {UKelvoPresetBase::StaticClass(), "/Script/KELVO.KelvoPresetBase", UObject::StaticClass()},
      {UCameraPreset::StaticClass(), "/Script/KELVO.CameraPreset", UKelvoPresetBase::StaticClass()},
      {UKelvoAnimation::StaticClass(), "/Script/KELVO.KelvoAnimation", UKelvoPresetBase::StaticClass()},
      {UKelvoLightRig::StaticClass(), "/Script/KELVO.KelvoLightRig", UKelvoPresetBase::StaticClass()},
      {UMaterialData::StaticClass(), "/Script/KELVO.MaterialData", UObject::StaticClass()},
  };
  for (const FCase& c : cases) {
    EXPECT_EQ(c.Class->GetPathName(), c.Path);
    EXPECT_EQ(c.Class->GetSuperClass(), c.Super) << c.Path;
    // Looking the class up by name must return the very object that StaticClass() gives, so both
    // routes lead to one class.
    EXPECT_EQ(FClassRegistry::Get().Find(c.Class->GetFName()), c.Class) << c.Path;
  }
}

}  // namespace
