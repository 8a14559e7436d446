/*
 * Registers ALevelSequenceActor with the object system under its script path.
 */
#include "engine/movie_pipeline/LevelSequenceActor.h"

#include "engine/sequencer/LevelSequence.h"

KELVO_IMPLEMENT_CLASS(ALevelSequenceActor, "LevelSequenceActor", "/Script/LevelSequence")
