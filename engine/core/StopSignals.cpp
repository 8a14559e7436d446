#include "engine/core/StopSignals.h"

#include <signal.h>

#include <atomic>

namespace kelvo::signals {
namespace {

// The process's one stop note: written only by the handler.
std::atomic<int> GStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free note");

extern "C" void OnStopSignal(int Signal) {
  int None = 0;
  if (GStopSignal.compare_exchange_strong(None, Signal)) return;
  // Asked twice: no more waiting. The signal is blocked until we return, then its default action ends us.
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigemptyset(&Default.sa_mask);
  ::sigaction(Signal, &Default, nullptr);
  ::raise(Signal);
}

}  // namespace

void InstallStopHandlers() {
  struct sigaction Stop {};
  Stop.sa_handler = &OnStopSignal;
  sigemptyset(&Stop.sa_mask);
  // System calls resume: every reader and writer keeps its own loop and looks at the note itself.
  Stop.sa_flags = SA_RESTART;
  for (const int Signal : {SIGTERM, SIGINT}) ::sigaction(Signal, &Stop, nullptr);
  struct sigaction Ignore {};
  Ignore.sa_handler = SIG_IGN;
  sigemptyset(&Ignore.sa_mask);
  ::sigaction(SIGXFSZ, &Ignore, nullptr);
}

int StopSignal() noexcept { return GStopSignal.load(std::memory_order_relaxed); }

}  // namespace kelvo::signals
