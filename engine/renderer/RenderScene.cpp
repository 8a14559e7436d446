#include "engine/renderer/RenderScene.h"
