/*
 * Ties the module class to the name "ZipIt" by macro alone.
 */
#include "cloud/zip/ZipItModule.h"

KELVO_IMPLEMENT_MODULE(FZipItModule, "ZipIt")
