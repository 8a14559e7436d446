/*
 * Names one multicast delegate type per hub event and fixes the payload that its listeners
 * receive. The parameters carry no names, so their order is a convention: the hub broadcasts mode
 * and selection changes with the previous value first and the new one second.
 */
#pragma once
// The hub's event signatures. Each alias carries the signature name that the
// content binds to.

#include "engine/core/Math.h"
#include "engine/core/Name.h"
#include "engine/delegates/Delegates.h"
#include "session/KelvoTypes.h"

// Forward declarations are enough because the aliases use these types only by pointer or
// reference. A listener that reads the row needs its full definition.
class ASubjectActor;
struct FHdrRow;

using FOnModeChanged = TDynamicMulticastDelegate<EKelvoModeEnum, EKelvoModeEnum>;
using FOnCurrentSceneChanged = TDynamicMulticastDelegate<>;
using FOnCurrentHdrChanged = TDynamicMulticastDelegate<FName, const FHdrRow&>;
using FOnCurrentSubjectChanged = TDynamicMulticastDelegate<ASubjectActor*>;
using FOnSubjectTransformChanged = TDynamicMulticastDelegate<ASubjectActor*>;
using FOnUserSignedIn = TDynamicMulticastDelegate<bool>;
using FOnSettingsLoaded = TDynamicMulticastDelegate<>;
using FOnCinematicModeChanged = TDynamicMulticastDelegate<bool>;
using FOnRenderJobsStartFinish = TDynamicMulticastDelegate<bool>;
using FOnRenderJobsChanged = TDynamicMulticastDelegate<bool, std::int32_t>;
using FOnSelectedObjectChanged = TDynamicMulticastDelegate<UObject*, UObject*>;
using FOnMenuItemClicked = TDynamicMulticastDelegate<>;
using FOnBoundZoom = TDynamicMulticastDelegate<FVector2D, FVector2D, bool>;
