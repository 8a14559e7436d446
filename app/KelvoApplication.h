#pragma once

namespace kelvo::app {
// Runs KELVO with the process arguments until "quit"; returns the exit code.
int RunKelvo(int argc, char** argv);
}  // namespace kelvo::app
