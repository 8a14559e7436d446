/*
 * Overwrites the custom-depth state of the world's primitive components on construction and writes
 * the saved values back on destruction. Nested scopes must end in reverse order, or an outer
 * layer's marks are restored last.
 */
#include "engine/movie_pipeline/MoviePipelineStencilLayerScope.h"

#include <algorithm>

#include "engine/framework/World.h"

FMoviePipelineStencilLayerScope::FMoviePipelineStencilLayerScope(UWorld& World, const FName& Layer,
                                                                 const std::vector<FName>& AllLayers) {
  for (AActor* actor : World.GetActors()) {
    const auto inLayer = [&](const FName& name) {
      return std::find(actor->Layers.begin(), actor->Layers.end(), name) != actor->Layers.end();
    };
    // With no layer name and an empty AllLayers, none_of is true for every actor, so the whole
    // world gets stencil 1.
    const bool bInLayer = Layer.IsNone() ? std::none_of(AllLayers.begin(), AllLayers.end(), inLayer) : inLayer(Layer);
    for (UPrimitiveComponent* component : actor->GetComponents<UPrimitiveComponent>()) {
      // Saved before the setters below replace the values.
      Saved.push_back({component, component->bRenderCustomDepth, component->CustomDepthStencilValue,
                       component->CustomDepthStencilWriteMask});
      component->SetCustomDepthStencilValue(bInLayer ? 1 : 0);
      component->SetCustomDepthStencilWriteMask(ERendererStencilMask::ERSM_Default);
      component->SetRenderCustomDepth(true);
    }
  }
}

FMoviePipelineStencilLayerScope::~FMoviePipelineStencilLayerScope() {
  for (const FSavedState& state : Saved) {
    UPrimitiveComponent* component = state.Component.Get();
    // A component destroyed during the scope has nothing left to restore.
    if (!component) continue;
    component->SetCustomDepthStencilValue(state.Stencil);
    component->SetCustomDepthStencilWriteMask(state.WriteMask);
    component->SetRenderCustomDepth(state.bRenderCustomDepth);
  }
}
