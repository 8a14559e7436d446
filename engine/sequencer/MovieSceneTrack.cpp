/*
 * Manages a track's sections through weak pointers: the track does not own them, and one that has
 * been destroyed drops out of every lookup. Entries keep the order of adding, which evaluation
 * relies on to settle overlaps.
 */
#include "engine/sequencer/MovieSceneTrack.h"

#include <algorithm>
#include <utility>

KELVO_IMPLEMENT_CLASS(UMovieSceneTrack, "MovieSceneTrack", "/Script/MovieScene")
KELVO_IMPLEMENT_CLASS(UMovieScenePropertyTrack, "MovieScenePropertyTrack", "/Script/MovieSceneTracks")

void UMovieSceneTrack::AddSection(UMovieSceneSection& section) {
  if (!IsValid(&section) || HasSection(section)) return;
  Sections.emplace_back(&section);
}

void UMovieSceneTrack::RemoveSection(const UMovieSceneSection& section) {
  // Dead entries read as null and never match a real section's address, so they stay in the list;
  // GetAllSections filters them out.
  std::erase_if(Sections, [&section](const TWeakObjectPtr<UMovieSceneSection>& s) { return s.Get() == &section; });
}

bool UMovieSceneTrack::HasSection(const UMovieSceneSection& section) const {
  return std::any_of(Sections.begin(), Sections.end(),
                     [&section](const TWeakObjectPtr<UMovieSceneSection>& s) { return s.Get() == &section; });
}

std::vector<UMovieSceneSection*> UMovieSceneTrack::GetAllSections() const {
  std::vector<UMovieSceneSection*> live;
  // An upper limit, since dead entries are counted too.
  live.reserve(Sections.size());
  for (const auto& section : Sections)
    if (UMovieSceneSection* s = section.Get()) live.push_back(s);
  return live;
}

void UMovieScenePropertyTrack::SetPropertyNameAndPath(FName propertyName, FString propertyPath) {
  PropertyName = std::move(propertyName);
  PropertyPath = std::move(propertyPath);
}
