/*
 * Gives the module, which adds nothing to the default one, its implementation.
 */
#include "cloud/paks/PakLoaderModule.h"

KELVO_IMPLEMENT_MODULE(FPakLoaderModule, "PakLoader")
