#include "engine/framework/Module.h"

#include <algorithm>

FModuleManager& FModuleManager::Get() {
  // Never destroyed: a module left loaded at exit is not shut down while the
  // statics it may use are being torn down. Orderly shut-down calls ShutdownAll.
  static FModuleManager* const manager = new FModuleManager();
  return *manager;
}

bool FModuleManager::RegisterModule(const FName& name, FFactory factory) {
  if (name.IsNone() || !factory || Factories.Contains(name)) return false;
  Factories.Add(name, std::move(factory));
  return true;
}

bool FModuleManager::IsModuleRegistered(const FName& name) const { return Factories.Contains(name); }

IModuleInterface* FModuleManager::LoadModule(const FName& name) {
  if (IModuleInterface* loaded = GetModule(name)) return loaded;
  const FFactory* factory = Factories.Find(name);
  if (!factory) return nullptr;
  std::unique_ptr<IModuleInterface> module = (*factory)();
  if (!module) return nullptr;
  IModuleInterface* raw = module.get();
  // Listed while it starts, so that it finds itself; moved to the end once
  // started, so that the modules it loaded while starting outlive it.
  Loaded.push_back({name, std::move(module)});
  raw->StartupModule();
  const auto it = std::find_if(Loaded.begin(), Loaded.end(), [&](const FLoaded& l) { return l.Module.get() == raw; });
  if (it != Loaded.end()) std::rotate(it, it + 1, Loaded.end());
  return raw;
}

IModuleInterface* FModuleManager::GetModule(const FName& name) const {
  for (const FLoaded& l : Loaded)
    if (l.Name == name) return l.Module.get();
  return nullptr;
}

bool FModuleManager::IsModuleLoaded(const FName& name) const { return GetModule(name) != nullptr; }

std::vector<FName> FModuleManager::GetLoadedModuleNames() const {
  std::vector<FName> names;
  for (const FLoaded& l : Loaded) names.push_back(l.Name);
  return names;
}

bool FModuleManager::UnloadModule(const FName& name) {
  const auto it = std::find_if(Loaded.begin(), Loaded.end(), [&](const FLoaded& l) { return l.Name == name; });
  if (it == Loaded.end()) return false;
  std::unique_ptr<IModuleInterface> module = std::move(it->Module);
  Loaded.erase(it);
  module->ShutdownModule();
  return true;
}

void FModuleManager::ShutdownAll() {
  // One at a time from the back: a ShutdownModule may look other modules up.
  while (!Loaded.empty()) {
    std::unique_ptr<IModuleInterface> module = std::move(Loaded.back().Module);
    Loaded.pop_back();
    module->ShutdownModule();
  }
}
