/*
 * Turns one embedded image into pixels with mips; a bad base64 payload sets the flag and returns
 * before Pixels is touched.
 */
#include "model/gltf/GltfEmbeddedImage.h"

#include "engine/gltf/Uri.h"

namespace kelvo::gltfimport {

void FEmbeddedImageDecode::DoWork() {
  if (bBase64) {
    gltf::TGltfResult<std::vector<uint8>> Decoded = gltf::DecodeBase64(Base64);
    if (!Decoded || Decoded.Value().empty()) {
      bBadBase64 = true;
      return;
    }
    Pixels = FImageFilePixels::Decode(Decoded.Value());
  } else {
    Pixels = FImageFilePixels::Decode(Bytes);
  }
  Pixels.MakeMips();
}

}  // namespace kelvo::gltfimport
