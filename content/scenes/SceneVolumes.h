#pragma once
// The volumes a studio scene's level holds for model placement: the actors
// named "MinVolume" and "MaxVolume". A fresh import is scaled and moved into
// them (grown to the minimum, shrunk into the maximum), and they are sized so
// that what fills the maximum volume is whole in the scene's default view.

class AVolume;
class ALevelScriptActor;

namespace kelvo::content {

// The level's volumes by name; a pointer stays as it was passed in when the
// level has no volume of that name.
void FindSceneVolumes(const ALevelScriptActor& Script, AVolume*& MinVolume, AVolume*& MaxVolume);

}  // namespace kelvo::content
