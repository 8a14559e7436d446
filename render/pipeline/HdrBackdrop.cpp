/*
 * Carries an HDR row's geometry type and height over to the renderer's backdrop, treating a
 * geometry type it does not know as a dome.
 */
#include "render/pipeline/HdrBackdrop.h"

#include <cmath>

namespace kelvo::render {

using kelvo::renderer::EBackdropShape;

EBackdropShape BackdropShapeOf(EHDRGeometryType GeometryType) {
  switch (GeometryType) {
    case EHDRGeometryType::Box:
      return EBackdropShape::Box;
    case EHDRGeometryType::BoxSharp:
      return EBackdropShape::BoxSharp;
    case EHDRGeometryType::Dome:
    default:
      return EBackdropShape::Dome;
  }
}

void ApplyHdrRow(const FHdrRow& Row, kelvo::renderer::FRenderBackdrop& InOutBackdrop) {
  // Written whatever the height is: a row with height -5 still changes the shape.
  InOutBackdrop.Shape = BackdropShapeOf(Row.GeometryType);
  // A height the backdrop cannot use keeps the one it has.
  if (std::isfinite(Row.Height) && Row.Height > 0.0f) InOutBackdrop.ProjectionHeight = Row.Height;
}

}  // namespace kelvo::render
