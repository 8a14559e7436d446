#pragma once
// Modules: named units of code that the engine starts once and shuts down in
// reverse order.
//
// Registration. KELVO_IMPLEMENT_MODULE registers a module from a static object,
// but the linker drops an object file of a static library that nothing else
// references, and its static registrant with it. So an application names its
// modules explicitly before loading them, with FModuleManager::RegisterModule
// or with the function the macro defines (declared by KELVO_DECLARE_MODULE):
//
//   // FooModule.h               KELVO_DECLARE_MODULE(FFooModule)
//   // FooModule.cpp             KELVO_IMPLEMENT_MODULE(FFooModule, "Foo")
//   // the application          KelvoRegisterModule_FFooModule();
//
// Registering the same name twice keeps the first registration.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Name.h"

class IModuleInterface {
 public:
  virtual ~IModuleInterface() = default;
  virtual void StartupModule() {}
  virtual void ShutdownModule() {}
  virtual bool IsGameModule() const { return false; }
  virtual bool SupportsDynamicReloading() { return true; }
  virtual bool SupportsAutomaticShutdown() { return true; }
};

class FDefaultModuleImpl : public IModuleInterface {};

class FDefaultGameModuleImpl : public FDefaultModuleImpl {
 public:
  bool IsGameModule() const override { return true; }
};

class FModuleManager {
 public:
  using FFactory = std::function<std::unique_ptr<IModuleInterface>()>;

  static FModuleManager& Get();

  FModuleManager(const FModuleManager&) = delete;
  FModuleManager& operator=(const FModuleManager&) = delete;

  // False when the name is already registered (the first registration stays).
  bool RegisterModule(const FName& name, FFactory factory);
  bool IsModuleRegistered(const FName& name) const;

  // Creates the module and calls StartupModule the first time; afterwards
  // returns the loaded module. Null for a name nobody registered.
  IModuleInterface* LoadModule(const FName& name);
  // The loaded module, or null.
  IModuleInterface* GetModule(const FName& name) const;
  bool IsModuleLoaded(const FName& name) const;
  // Names of the loaded modules in the order they finished starting.
  std::vector<FName> GetLoadedModuleNames() const;

  // For modules the caller cannot do without: a missing module ends the process.
  template <class T>
  T& LoadModuleChecked(const FName& name) {
    IModuleInterface* module = LoadModule(name);
    if (!module) {
      std::fprintf(stderr, "Fatal: module '%s' could not be loaded\n", name.ToString().c_str());
      std::abort();
    }
    return static_cast<T&>(*module);
  }
  template <class T>
  T* GetModulePtr(const FName& name) const {
    return static_cast<T*>(GetModule(name));
  }

  // Shuts down and frees one loaded module; false when it was not loaded.
  bool UnloadModule(const FName& name);
  // Shuts down every loaded module, the last started first (so a module goes
  // before those it loaded while starting), and frees them. The registrations
  // stay, so the modules can be loaded again.
  void ShutdownAll();

 private:
  FModuleManager() = default;
  ~FModuleManager() = default;

  struct FLoaded {
    FName Name;
    std::unique_ptr<IModuleInterface> Module;
  };

  TMap<FName, FFactory> Factories;
  std::vector<FLoaded> Loaded;  // in the order they finished starting
};

#define KELVO_DECLARE_MODULE(ModuleClass) void KelvoRegisterModule_##ModuleClass();

#define KELVO_IMPLEMENT_MODULE(ModuleClass, ModuleName)                                                        \
  void KelvoRegisterModule_##ModuleClass() {                                                                   \
    FModuleManager::Get().RegisterModule(ModuleName,                                                           \
                                         [] { return std::unique_ptr<IModuleInterface>(new ModuleClass()); }); \
  }                                                                                                            \
  [[maybe_unused]] static const bool ModuleClass##_Registrant = (KelvoRegisterModule_##ModuleClass(), true);
