#pragma once
// Runs one piece of zip work on the engine's thread pool and frees itself.

#include <functional>
#include <utility>

#include "engine/tasks/ThreadPool.h"

namespace kelvo::zip {

class FZipBackgroundWork final : public IQueuedWork {
 public:
  static void Start(std::function<void()> Work) {
    GetGlobalThreadPool().AddQueuedWork(new FZipBackgroundWork(std::move(Work)));
  }
  void DoThreadedWork() override { RunAndFree(); }
  // A pool that shuts down still finishes the run, so its archive is whole.
  void Abandon() override { RunAndFree(); }

 private:
  explicit FZipBackgroundWork(std::function<void()> InWork) : Work(std::move(InWork)) {}
  ~FZipBackgroundWork() override = default;
  void RunAndFree() {
    std::function<void()> Run = std::move(Work);
    delete this;
    Run();
  }
  std::function<void()> Work;
};

}  // namespace kelvo::zip
