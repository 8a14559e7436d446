/*
 * Registers the section class, whose members are all defined in its header.
 */
#include "engine/sequencer/MovieSceneSection.h"

KELVO_IMPLEMENT_CLASS(UMovieSceneSection, "MovieSceneSection", "/Script/MovieScene")
