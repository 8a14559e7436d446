#pragma once
// The decode of one image embedded in a glTF file (a buffer view or a base64
// data URI), run on the thread pool while the importer reads the meshes. It
// touches no engine object; the game thread makes the texture from it.

#include <memory>
#include <span>
#include <string_view>

#include "engine/tasks/AsyncTask.h"
#include "model/importer/ImageLoadTask.h"

namespace kelvo::gltfimport {

struct FEmbeddedImageDecode {
  // The image's bytes in the document's buffer, or (bBase64) the payload of
  // its data URI; both must outlive the work.
  std::span<const uint8> Bytes;
  std::string_view Base64;
  bool bBase64 = false;
  // Set by the work: the payload was no base64 or decoded to nothing.
  bool bBadBase64 = false;
  FImageFilePixels Pixels;

  void DoWork();
};

using FEmbeddedImageTask = FAsyncTask<FEmbeddedImageDecode>;

}  // namespace kelvo::gltfimport
