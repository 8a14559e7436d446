/*
 * Builds level sequences in memory and checks their structure, their object bindings and what
 * evaluating them gives. Initialize has to come first, since it makes the movie scene the other
 * steps work on. A possessable added to that scene supplies the id under which the sequence binds
 * an object and the scene holds tracks. Evaluation then takes the scene and a time and returns the
 * property values and camera in force. Objects made through the fixture are marked and collected
 * after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/object/WeakObjectPtr.h"
#include "engine/sequencer/LevelSequence.h"
#include "engine/sequencer/MovieSceneEvaluation.h"
#include "engine/sequencer/MovieSceneFloatTrack.h"

namespace {

using kelvo::sequencer::EvaluateMovieScene;
using kelvo::sequencer::EvaluateMovieSceneAtDisplayTime;
using FFrameRange = TRange<FFrameNumber>;

// Frees what a test made, so tests do not see each other's objects.
class LevelSequenceTest : public ::testing::Test {
 protected:
  // Marking comes first so that the collection can free the objects. Made holds plain pointers, so
  // a test that marks one of its objects must not collect garbage itself, or this loop would
  // follow a dangling pointer. An object may already be marked when it gets here, as the pawn is
  // in one test.
  void TearDown() override {
    for (UObject* o : Made) o->MarkAsGarbage();
    CollectGarbage();
  }
  // Creates an object without an outer and records it for TearDown. Scenes, tracks and sections
  // that the tested code makes itself are not recorded.
  template <class T>
  T* Make(FName name = NAME_None) {
    T* object = NewObject<T>(nullptr, std::move(name));
    Made.push_back(object);
    return object;
  }
  std::vector<UObject*> Made;
};

TEST_F(LevelSequenceTest, InitializeMakesTheMovieScene) {
  auto* sequence = Make<ULevelSequence>("Shot");
  EXPECT_EQ(sequence->GetMovieScene(), nullptr);
  sequence->Initialize();
  UMovieScene* scene = sequence->GetMovieScene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->GetOuter(), sequence);
  EXPECT_EQ(scene->GetTickResolution(), FFrameRate(24000, 1));
  EXPECT_EQ(scene->GetDisplayRate(), FFrameRate(30, 1));
  EXPECT_TRUE(scene->GetPlaybackRange().IsEmpty());

  // The weak pointer can report the old scene's end without keeping it alive. After the second
  // Initialize, `scene` must not be dereferenced.
  TWeakObjectPtr<UMovieScene> first(scene);
  sequence->Initialize();
  EXPECT_FALSE(first.IsValid()) << "a second Initialize discards the old scene";
  EXPECT_NE(sequence->GetMovieScene(), nullptr);
}

TEST_F(LevelSequenceTest, PossessablesBindingsAndTracks) {
  auto* sequence = Make<ULevelSequence>();
  sequence->Initialize();
  UMovieScene* scene = sequence->GetMovieScene();
  auto* pawn = Make<UObject>("Pawn");

  // The scene stores only a name and a class under this id. Which object it stands for is stored
  // by the sequence, so the same id has to be passed to BindPossessableObject.
  const FGuid id = scene->AddPossessable(pawn->GetName(), UObject::StaticClass());
  ASSERT_TRUE(id.IsValid());
  const FMovieScenePossessable* possessable = scene->FindPossessable(id);
  ASSERT_NE(possessable, nullptr);
  EXPECT_EQ(possessable->GetName(), "Pawn");
  EXPECT_EQ(possessable->GetPossessedObjectClass(), UObject::StaticClass());
  EXPECT_NE(scene->AddPossessable("Other", UObject::StaticClass()), id) << "each possessable gets its own id";

  sequence->BindPossessableObject(id, *pawn, nullptr);
  sequence->BindPossessableObject(id, *pawn, nullptr);
  EXPECT_EQ(sequence->LocateBoundObjects(id), std::vector<UObject*>{pawn}) << "binding twice binds once";
  EXPECT_EQ(sequence->LocateBoundObject(FGuid::NewGuid()), nullptr);

  // AddTrack refuses an id the scene does not know and returns null instead of making an orphan
  // track.
  EXPECT_EQ(scene->AddTrack<UMovieSceneFloatTrack>(FGuid::NewGuid()), nullptr) << "unknown binding";
  auto* yaw = scene->AddTrack<UMovieSceneFloatTrack>(id);
  auto* pitch = scene->AddTrack<UMovieSceneFloatTrack>(id);
  ASSERT_NE(yaw, nullptr);
  EXPECT_EQ(yaw->GetOuter(), scene);
  yaw->SetPropertyNameAndPath("Yaw", "CurrentCameraSettings.Yaw");
  pitch->SetPropertyNameAndPath("Pitch", "CurrentCameraSettings.Pitch");
  // Both tracks have the same type and binding, so only the name tells them apart; the search uses
  // the property name, not the path. Without a name the first track added is returned.
  EXPECT_EQ(scene->FindTrack<UMovieSceneFloatTrack>(id, "pitch"), pitch) << "names compare without case";
  EXPECT_EQ(scene->FindTrack<UMovieSceneFloatTrack>(id), yaw);
  EXPECT_EQ(scene->FindTrack<UMovieSceneFloatTrack>(id, "Roll"), nullptr);
  EXPECT_EQ(scene->FindTrack<UMovieSceneCameraCutTrack>(id), nullptr);

  auto* section = Cast<UMovieSceneFloatSection>(yaw->CreateNewSection());
  ASSERT_NE(section, nullptr);
  EXPECT_TRUE(yaw->IsEmpty()) << "a created section is not on the track until added";
  // Adding is a separate step from creating, and adding the same section again must not list it
  // twice, or it would be evaluated twice.
  yaw->AddSection(*section);
  yaw->AddSection(*section);
  EXPECT_EQ(yaw->GetAllSections().size(), 1u);
  // TryModify reports whether an edit is allowed, so callers have to check it before changing a
  // section that may be locked.
  EXPECT_TRUE(section->TryModify());
  section->SetIsLocked(true);
  EXPECT_FALSE(section->TryModify());

  UMovieSceneCameraCutTrack* cuts = scene->AddCameraCutTrack();
  EXPECT_EQ(scene->AddCameraCutTrack(), cuts) << "the camera-cut track is reused";
  EXPECT_EQ(scene->GetCameraCutTrack(), cuts);

  // No collection runs before the lookup, so the mark alone must be enough to hide the object from
  // its binding.
  pawn->MarkAsGarbage();
  EXPECT_EQ(sequence->LocateBoundObject(id), nullptr) << "a destroyed object is no longer bound";
}

// Adds a float track on `binding` whose one section holds `keys` (tick frame,
// value, mode) and spans their hull, as the camera animation builds them.
UMovieSceneFloatTrack* AddKeyedTrack(UMovieScene& scene, const FGuid& binding, const char* property,
                                     const std::vector<std::tuple<int32, float, ERichCurveInterpMode>>& keys) {
  // The result is used unchecked, so `binding` must already be a possessable of `scene`.
  auto* track = scene.AddTrack<UMovieSceneFloatTrack>(binding);
  track->SetPropertyNameAndPath(property, FString("CurrentCameraSettings.") + property);
  auto* section = Cast<UMovieSceneFloatSection>(track->CreateNewSection());
  track->AddSection(*section);
  // Hull ignores an empty range, so the first key alone sets both ends. Each one-frame range
  // includes its frame, so keys at 0 and 96000 give a section that still holds tick 96000.
  FFrameRange range = FFrameRange::Empty();
  for (const auto& [frame, value, mode] : keys) {
    FMovieSceneFloatValue key(value);
    key.InterpMode = mode;
    // Tangents are not recomputed after this, so cubic keys stay flat and ease in and out.
    section->GetChannel().AddKey(frame, key);
    range = FFrameRange::Hull(range, FFrameRange(FFrameNumber(frame)));
  }
  section->SetRange(range);
  return track;
}

TEST_F(LevelSequenceTest, EvaluatesTracksAndCameraCutAtFrames) {
  auto* sequence = Make<ULevelSequence>();
  sequence->Initialize();
  UMovieScene& scene = *sequence->GetMovieScene();
  auto* pawn = Make<UObject>("Pawn");
  const FGuid id = scene.AddPossessable("Pawn", UObject::StaticClass());
  sequence->BindPossessableObject(id, *pawn, nullptr);

  // Yaw over four seconds, linear; X over two seconds, cubic with flat ends.
  AddKeyedTrack(scene, id, "Yaw", {{0, 0.0f, RCIM_Linear}, {96000, 180.0f, RCIM_Linear}});
  AddKeyedTrack(scene, id, "Location.X", {{0, 100.0f, RCIM_Cubic}, {48000, 200.0f, RCIM_Cubic}});
  const FFrameRange all = FFrameRange::Inclusive(0, 96000);
  scene.SetPlaybackRange(all);
  // A new cut has no end: it starts one display frame before zero and runs on until SetRange below
  // limits it to the playback range. Without that limit, display frames -1 and 121 would still
  // have a camera.
  UMovieSceneCameraCutSection* cut =
      scene.AddCameraCutTrack()->AddNewCameraCut(FMovieSceneObjectBindingID(id), FFrameNumber(-800));
  EXPECT_EQ(cut->GetRange(), FFrameRange::AtLeast(-800));
  cut->SetRange(all);

  // Expected lists properties in the order their tracks were added, because the results are
  // compared by index.
  struct FFrameCase {
    int32 DisplayFrame;
    std::vector<std::pair<FString, float>> Expected;
    bool bCamera;
  };
  // Display frame 30 is tick 24000: a quarter of the yaw span, 180 / 4 = 45, and half of the X
  // span, 150. Frame 60 is tick 48000, the included last frame of X. At frame 90 X is missing, not
  // held at 200, since its section has ended. Frame 121 is tick 96800, past both sections.
  const FFrameCase cases[] = {
      {0, {{"CurrentCameraSettings.Yaw", 0.0f}, {"CurrentCameraSettings.Location.X", 100.0f}}, true},
      {30, {{"CurrentCameraSettings.Yaw", 45.0f}, {"CurrentCameraSettings.Location.X", 150.0f}}, true},
      {60, {{"CurrentCameraSettings.Yaw", 90.0f}, {"CurrentCameraSettings.Location.X", 200.0f}}, true},
      {90, {{"CurrentCameraSettings.Yaw", 135.0f}}, true},
      {120, {{"CurrentCameraSettings.Yaw", 180.0f}}, true},
      {121, {}, false},
      {-1, {}, false},
  };
  for (const FFrameCase& c : cases) {
    const FMovieSceneEvaluation result = EvaluateMovieSceneAtDisplayTime(scene, FFrameTime(c.DisplayFrame));
    // The fatal assertion keeps the loop below from indexing past a shorter result.
    ASSERT_EQ(result.FloatProperties.size(), c.Expected.size()) << "display frame " << c.DisplayFrame;
    for (std::size_t i = 0; i < c.Expected.size(); ++i) {
      EXPECT_EQ(result.FloatProperties[i].ObjectBinding, id);
      EXPECT_EQ(result.FloatProperties[i].PropertyPath, c.Expected[i].first) << c.DisplayFrame;
      EXPECT_NEAR(result.FloatProperties[i].Value, c.Expected[i].second, 1e-4) << c.DisplayFrame;
    }
    EXPECT_EQ(result.CameraBinding.has_value(), c.bCamera) << c.DisplayFrame;
    if (result.CameraBinding) {
      EXPECT_EQ(result.CameraBinding->GetGuid(), id);
    }
  }
  // EvaluateMovieScene takes ticks, so 24000 here is the same moment as display frame 30 above.
  EXPECT_EQ(EvaluateMovieScene(scene, FFrameTime(24000)).FloatProperties[0].PropertyName, FName("Yaw"));
}

// No playback range is set in this test, so evaluation must work without one.
TEST_F(LevelSequenceTest, OverlapsResolveToTheLatest) {
  auto* sequence = Make<ULevelSequence>();
  sequence->Initialize();
  UMovieScene& scene = *sequence->GetMovieScene();
  const FGuid a = scene.AddPossessable("A", UObject::StaticClass());
  const FGuid b = scene.AddPossessable("B", UObject::StaticClass());

  UMovieSceneCameraCutTrack* cuts = scene.AddCameraCutTrack();
  // The later cut is added first so that insertion order and start order disagree; only a choice
  // by start frame passes both checks.
  cuts->AddNewCameraCut(FMovieSceneObjectBindingID(b), 100);
  cuts->AddNewCameraCut(FMovieSceneObjectBindingID(a), 0);
  EXPECT_EQ(EvaluateMovieScene(scene, FFrameTime(50)).CameraBinding, FMovieSceneObjectBindingID(a));
  EXPECT_EQ(EvaluateMovieScene(scene, FFrameTime(150)).CameraBinding, FMovieSceneObjectBindingID(b))
      << "the cut that started last is in force, whatever the order added";
  EXPECT_FALSE(EvaluateMovieScene(scene, FFrameTime(-1)).CameraBinding.has_value());

  // Two sections of one track over the same frames: the one added last wins;
  // a section without keys gives nothing and leaves the earlier value.
  auto* track = AddKeyedTrack(scene, a, "Distance", {{0, 1.0f, RCIM_Linear}, {100, 1.0f, RCIM_Linear}});
  // One key is enough to give 2 over the whole section, since the value holds after the last key.
  // The range excludes frame 50, so frame 60 falls back to the first section's 1.
  auto* later = Cast<UMovieSceneFloatSection>(track->CreateNewSection());
  later->GetChannel().AddKey(0, FMovieSceneFloatValue(2.0f));
  later->SetRange(FFrameRange(0, 50));
  track->AddSection(*later);
  auto* empty = Cast<UMovieSceneFloatSection>(track->CreateNewSection());
  track->AddSection(*empty);
  // Frame 10 lies in both keyed sections, and at() throws if no value came back instead of reading
  // past the end.
  EXPECT_EQ(EvaluateMovieScene(scene, FFrameTime(10)).FloatProperties.at(0).Value, 2.0f);
  EXPECT_EQ(EvaluateMovieScene(scene, FFrameTime(60)).FloatProperties.at(0).Value, 1.0f);

  // The section stays on the track and is only marked, so evaluation itself has to pass over it.
  later->MarkAsGarbage();
  EXPECT_EQ(EvaluateMovieScene(scene, FFrameTime(10)).FloatProperties.at(0).Value, 1.0f)
      << "a destroyed section drops out";
}

}  // namespace
