#pragma once
// A component whose shape is known point by point (a mesh with its vertices
// on the CPU). The camera fitter asks it for those points instead of taking
// the corners of its bounds, so that fits and accurate bounds hug the real
// geometry.

class FCameraFitter;

class ICameraFitPointSource {
 public:
  // Adds every vertex, in the component's own space, with Fitter.AddPoint.
  // The fitter has already set the component's world transform.
  virtual void AddCameraFitPoints(FCameraFitter& Fitter) const = 0;

 protected:
  ICameraFitPointSource() = default;
  ICameraFitPointSource(const ICameraFitPointSource&) = default;
  ICameraFitPointSource& operator=(const ICameraFitPointSource&) = default;
  virtual ~ICameraFitPointSource() = default;
};
