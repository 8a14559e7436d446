/*
 * Registers the float section and track classes and creates new sections with the track as their
 * outer object.
 */
#include "engine/sequencer/MovieSceneFloatTrack.h"

KELVO_IMPLEMENT_CLASS(UMovieSceneFloatSection, "MovieSceneFloatSection", "/Script/MovieSceneTracks")
KELVO_IMPLEMENT_CLASS(UMovieSceneFloatTrack, "MovieSceneFloatTrack", "/Script/MovieSceneTracks")

UMovieSceneSection* UMovieSceneFloatTrack::CreateNewSection() { return NewObject<UMovieSceneFloatSection>(this); }
