/*
 * Ties the library class to its script name and package.
 */
#include "cloud/zip/ZipLibrary.h"

KELVO_IMPLEMENT_CLASS(UZipLibrary, "ZipLibrary", "/Script/ZipIt")
