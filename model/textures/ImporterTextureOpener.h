#pragma once
// FImporterTextureOpener: the hub's texture opener. An image file, chosen in
// the open-image dialog when no name is given, becomes a texture through the
// importer's own image loading (the engine's decoders, then TIFF). With a
// current subject the texture goes into its texture cache, so the same file
// gives the same texture until the cache is cleared.

#include "engine/object/WeakObjectPtr.h"
#include "session/services/TextureOpener.h"

class UKelvoSubsystem;

class FImporterTextureOpener final : public ITextureOpener {
 public:
  static constexpr const char* DialogTitle = "Choose an Image File To Open";
  // Every type offered here opens. Icons (.ico, .icns) are not offered: no
  // maintained decoder for them is packaged for us to use.
  static constexpr const char* DialogFileTypes =
      "Image files (*.jpg; *.png; *.bmp; *.exr; *.hdr; *.tga; *.psd; *.gif; *.tif; *.tiff; *.ppm; *.pgm; *.pnm)|"
      "*.jpg; *.png; *.bmp; *.exr; *.hdr; *.tga; *.psd; *.gif; *.tif; *.tiff; *.ppm; *.pgm; *.pnm|"
      "All files (*.*)|*.*";

  // Hub, held weakly, names the current subject.
  explicit FImporterTextureOpener(UKelvoSubsystem* Hub) : Hub(Hub) {}

  // Null when nothing was chosen, no file is there or it held no image that
  // could be decoded; the texture is decoded when it is returned.
  UTexture2D* OpenTexture(const FString& FileName) override;

 private:
  TWeakObjectPtr<UKelvoSubsystem> Hub;
};
