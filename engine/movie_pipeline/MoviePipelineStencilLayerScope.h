#pragma once
// Marks the world for rendering one stencil layer: every primitive component
// of every actor renders custom depth with stencil 1 when its actor is in the
// layer and 0 when not. The components' own values come back when the scope ends.

#include <vector>

#include "engine/core/Name.h"
#include "engine/framework/PrimitiveComponent.h"
#include "engine/object/WeakObjectPtr.h"

class UWorld;

class FMoviePipelineStencilLayerScope {
 public:
  // A null layer name marks the actors that are in none of `AllLayers` instead.
  FMoviePipelineStencilLayerScope(UWorld& World, const FName& Layer, const std::vector<FName>& AllLayers = {});
  ~FMoviePipelineStencilLayerScope();
  FMoviePipelineStencilLayerScope(const FMoviePipelineStencilLayerScope&) = delete;
  FMoviePipelineStencilLayerScope& operator=(const FMoviePipelineStencilLayerScope&) = delete;

 private:
  struct FSavedState {
    TWeakObjectPtr<UPrimitiveComponent> Component;
    bool bRenderCustomDepth = false;
    int32 Stencil = 0;
    ERendererStencilMask WriteMask = ERendererStencilMask::ERSM_Default;
  };
  std::vector<FSavedState> Saved;
};
