#include "engine/movie_pipeline/MoviePipelineOutputBase.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineOutputBase, "MoviePipelineOutputBase", "/Script/MovieRenderPipelineCore")
