#pragma once
// IKelvoSceneInterface: the events that a scene's level script implements.
// Native code reaches them only through the Execute_ calls, which look the
// event up by name and leave things as they are for scripts without it.
//   "GetMinAndMaxVolumes"  void(AVolume*& MinVolume, AVolume*& MaxVolume)
//   "GetZoomFitActors"     std::vector<AActor*>()

#include <vector>

class AActor;
class AVolume;
class UObject;

class IKelvoSceneInterface {
 public:
  // The script's smallest and largest volumes. The pointers are passed in and
  // read back: without the event they keep what they held.
  static void Execute_GetMinAndMaxVolumes(UObject* Object, AVolume*& MinVolume, AVolume*& MaxVolume);
  // The actors a zoom-fit frames; empty without the event.
  static std::vector<AActor*> Execute_GetZoomFitActors(UObject* Object);

 protected:
  ~IKelvoSceneInterface() = default;
};
