#pragma once
// FRecorderDummyViewport: the off-screen viewport the recorders draw a frame
// into and read back as 8-bit BGRA, sized by the recording rather than by the
// window.

#include "engine/framework/Viewport.h"

class FRecorderDummyViewport : public FDummyViewport {
 public:
  FRecorderDummyViewport(UGameViewportClient* InViewportClient, int32 InWidth, int32 InHeight)
      : FDummyViewport(InViewportClient) {
    SetInitialSize(FIntPoint(InWidth, InHeight));
  }
};
