/*
 * Exercises the module manager that FModuleManager::Get() hands out: registering by name, loading,
 * unloading and shutting down. The fixture registers three factories before each test, and the
 * modules they build append their starts and stops to one shared list that the tests compare with
 * the order they expect. The manager and its registrations outlive a single test, so the fixture
 * empties the list first and shuts down whatever was loaded afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/Module.h"

namespace {

// Built on the first call, so the list exists before a module writes to it, whatever order static
// objects are set up in.
std::vector<FString>& Events() {
  static std::vector<FString> events;
  return events;
}

class FRecordingModule : public IModuleInterface {
 public:
  explicit FRecordingModule(FString name) : Name(std::move(name)) {}
  void StartupModule() override { Events().push_back(Name + ".Startup"); }
  void ShutdownModule() override { Events().push_back(Name + ".Shutdown"); }
  FString Name;
};

// Loads another module while it starts, as a module that needs one does.
class FDependentModule : public FRecordingModule {
 public:
  FDependentModule() : FRecordingModule("Dependent") {}
  // The base class records this module's start only after the load returns, so "Base.Startup"
  // comes before "Dependent.Startup" in the list.
  void StartupModule() override {
    FModuleManager::Get().LoadModule("TestBase");
    FRecordingModule::StartupModule();
  }
};

// Records only its start, so its shutdown leaves no entry in the list.
class FMacroModule : public FDefaultGameModuleImpl {
 public:
  void StartupModule() override { Events().push_back("Macro.Startup"); }
};
KELVO_DECLARE_MODULE(FMacroModule)
KELVO_IMPLEMENT_MODULE(FMacroModule, "TestMacro")

struct ModuleManagerTest : ::testing::Test {
  void SetUp() override {
    Events().clear();
    // When the tests share one process, the names are already taken from the second test on; the
    // manager then keeps the first factories, which build the same modules.
    FModuleManager::Get().RegisterModule("TestBase", [] { return std::make_unique<FRecordingModule>("Base"); });
    FModuleManager::Get().RegisterModule("TestOther", [] { return std::make_unique<FRecordingModule>("Other"); });
    FModuleManager::Get().RegisterModule("TestDependent", [] { return std::make_unique<FDependentModule>(); });
  }
  // Without this a module loaded by one test would still be loaded in the next, and its expected
  // Startup entry would be missing.
  void TearDown() override { FModuleManager::Get().ShutdownAll(); }
};

TEST_F(ModuleManagerTest, LoadStartsOnceAndShutdownAllGoesInReverse) {
  FModuleManager& manager = FModuleManager::Get();
  EXPECT_FALSE(manager.IsModuleLoaded("TestOther"));
  EXPECT_EQ(manager.GetModule("TestOther"), nullptr) << "GetModule does not load";

  IModuleInterface* other = manager.LoadModule("TestOther");
  ASSERT_NE(other, nullptr);
  // The different case of the name is deliberate: both spellings must find the same module.
  EXPECT_EQ(manager.LoadModule("testother"), other) << "a second load returns the loaded module";
  EXPECT_EQ(manager.GetModule("TestOther"), other);
  ASSERT_NE(manager.LoadModule("TestDependent"), nullptr);
  // TestBase was loaded only by TestDependent's start. This call returns that instance, so the
  // list below holds a single "Base.Startup".
  EXPECT_EQ(manager.LoadModuleChecked<FRecordingModule>("TestBase").Name, "Base");

  EXPECT_EQ(Events(), (std::vector<FString>{"Other.Startup", "Base.Startup", "Dependent.Startup"}));
  manager.ShutdownAll();
  EXPECT_EQ(Events(), (std::vector<FString>{"Other.Startup", "Base.Startup", "Dependent.Startup", "Dependent.Shutdown",
                                            "Base.Shutdown", "Other.Shutdown"}))
      << "a module that loaded another while starting is shut down before it";
  EXPECT_FALSE(manager.IsModuleLoaded("TestOther"));

  Events().clear();
  EXPECT_NE(manager.LoadModule("TestOther"), nullptr) << "registrations outlive ShutdownAll";
  EXPECT_EQ(Events(), (std::vector<FString>{"Other.Startup"}));
}

TEST_F(ModuleManagerTest, RegistrationRules) {
  FModuleManager& manager = FModuleManager::Get();
  // Refusal alone is not enough: the load further down must still give a module named "Base", not
  // "Impostor".
  EXPECT_FALSE(manager.RegisterModule("TestBase", [] { return std::make_unique<FRecordingModule>("Impostor"); }))
      << "the first registration of a name stays";
  EXPECT_FALSE(manager.RegisterModule("TestEmpty", nullptr));
  EXPECT_FALSE(manager.IsModuleRegistered("TestEmpty"));
  EXPECT_EQ(manager.LoadModule("NobodyRegisteredThis"), nullptr);
  EXPECT_EQ(manager.LoadModuleChecked<FRecordingModule>("TestBase").Name, "Base");

  // The first call shuts the module down and the second finds nothing loaded, so the list ends
  // with exactly one "Base.Shutdown".
  EXPECT_TRUE(manager.UnloadModule("TestBase"));
  EXPECT_FALSE(manager.UnloadModule("TestBase"));
  EXPECT_EQ(Events(), (std::vector<FString>{"Base.Startup", "Base.Shutdown"}));
}

TEST_F(ModuleManagerTest, MacroRegistersStaticallyAndByItsFunction) {
  FModuleManager& manager = FModuleManager::Get();
  EXPECT_TRUE(manager.IsModuleRegistered("TestMacro")) << "the static registrant ran";
  KelvoRegisterModule_FMacroModule();  // what an application calls; harmless twice
  IModuleInterface* module = manager.LoadModule("TestMacro");
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(module->IsGameModule());
  EXPECT_TRUE(module->SupportsDynamicReloading());
  EXPECT_EQ(Events(), (std::vector<FString>{"Macro.Startup"}));
}

}  // namespace
