/*
 * Gives the log-in and HUD screens their class names under /Script/KELVO.
 */
#include "lookdev_ui/KelvoHUD.h"
#include "lookdev_ui/LogIn.h"

KELVO_IMPLEMENT_CLASS(ULogIn, "LogIn", "/Script/KELVO")
KELVO_IMPLEMENT_CLASS(UKelvoHUD, "KelvoHUD", "/Script/KELVO")
