// kelvo: starts the engine with the KELVO game module, runs the game loop in
// a window when a display is there (headless otherwise, and always for an
// automated run) and exits with the code of the "quit" that ends it.

#include <cstdio>
#include <cstring>

#include "app/KelvoApplication.h"

namespace {

constexpr const char* kUsage =
    "Usage: kelvo [switches]\n"
    "\n"
    "  -Settings=<file>          settings file; a non-empty \"Renderings\" list renders every job and quits\n"
    "  -ModelFile=<file>         model to open (glTF, GLB or another model format)\n"
    "  -CurrentScene=<id>        scene row id, \"<pack>:<row>\"\n"
    "  -CurrentHDR=<id>          HDR row id, \"<pack>:<row>\"\n"
    "  -CurrentLightRig=<id>     light rig id\n"
    "  -CurrentAnimation=<id>    camera animation id\n"
    "  -Cloud                    run as a cloud render machine: no local user file; an unattended run signs in as\n"
    "                            the installation's render node and uploads its renders before it quits\n"
    "  -ExecCmds=\"<c1>, <c2>\"    console commands to run once the game has started (\"quit\" ends the run)\n"
    "  -Headless                 no window even when a display is there\n"
    "  -version                  the version, then end\n"
    "  -help                     this text\n"
    "\n"
    "Without a display and without render jobs there is nothing to do: the run ends with 2.\n";

bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (*a == '-' || *a == '/') ++a;
    if (*a == '-') ++a;
    if (strcasecmp(a, "help") == 0 || strcmp(a, "h") == 0 || strcmp(a, "?") == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return kelvo::app::RunKelvo(argc, argv);
}
