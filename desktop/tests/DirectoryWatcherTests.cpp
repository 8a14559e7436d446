/*
 * Tests the directory watcher against real folders and real inotify events. A test registers
 * callbacks on a temporary folder, changes files with system calls and then calls Tick, which
 * reads the queued events and delivers them; until then the callbacks stay silent. Recorders keep
 * the delivered batches so that content, order and grouping can be compared. Other tests cover
 * refused registrations, callbacks that unregister while being called, objects that die before
 * delivery, and the module that owns the service.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "desktop/KelvoDirectoryWatcherModule.h"
#include "desktop/LinuxDirectoryWatcher.h"
#include "engine/core/tests/TempDir.h"
#include "engine/object/Object.h"

namespace {

using EAction = EDirectoryChangeAction;
using FChanges = std::vector<FDirectoryChange>;

// Plain system calls, so that each write is exactly one open, write and close.
void WriteFile(const FString& path, const FString& text, int extraFlags = O_TRUNC) {
  // The default O_TRUNC replaces the content; passing O_APPEND takes its place, so the text is
  // added at the end. A failed ASSERT leaves only this helper, and the calling test goes on.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | extraFlags, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
  ASSERT_EQ(::close(fd), 0);
}
void MakeFolder(const FString& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }
void Rename(const FString& from, const FString& to) { ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0); }

}  // namespace

// Readable failures.
void PrintTo(const FDirectoryChange& change, std::ostream* os) {
  *os << "{" << change.Filename << ", " << int(change.Action) << "}";
}

namespace {

// Collects every delivery it gets.
struct FRecorder {
  std::vector<FChanges> Calls;
  // The lambda keeps a pointer to this recorder, so no Tick may deliver to it once the recorder is
  // gone.
  FDirectoryChangedCallback Callback() {
    return FDirectoryChangedCallback::CreateLambda([this](const FChanges& changes) { Calls.push_back(changes); });
  }
  // Joins the batches in delivery order, for tests where the borders between batches do not
  // matter.
  FChanges All() const {
    FChanges all;
    for (const FChanges& c : Calls) all.insert(all.end(), c.begin(), c.end());
    return all;
  }
};

// Watcher is declared last and so destroyed first, while the watched folder still exists.
// Recorders local to a test are gone by then, which is fine because destroying the watcher does
// not tick it.
struct DirectoryWatcherTest : ::testing::Test {
  FTempDir Dir;
  FString Folder = Dir / "watched";
  LinuxDirectoryWatcher Watcher;

  void SetUp() override {
    ASSERT_TRUE(Watcher.IsValid());
    MakeFolder(Folder);
  }
  // An empty folder argument stands for Folder. EXPECT is used because ASSERT cannot be used in a
  // function that returns a value.
  FDelegateHandle Register(FRecorder& recorder, uint32 flags = 0, const FString& folder = {}) {
    FDelegateHandle handle;
    EXPECT_TRUE(
        Watcher.RegisterDirectoryCallback(folder.empty() ? Folder : folder, recorder.Callback(), handle, flags));
    EXPECT_TRUE(handle.IsValid());
    return handle;
  }
  // Changes are reported under the folder text given at registration, so expected names are built
  // from the same text.
  FString In(const FString& name) const { return Folder + "/" + name; }
};

class UWatchingObject : public UObject {
  KELVO_CLASS(UWatchingObject, UObject)
 public:
  int Calls = 0;
  void OnFolderChanged(const FChanges&) { ++Calls; }
};
KELVO_IMPLEMENT_CLASS(UWatchingObject, "WatchingObject", "/Script/KelvoDirectoryWatcherTests")

}  // namespace

TEST_F(DirectoryWatcherTest, TwoRegistrationsShareOneWatchAndGetTheSameBatchInOrder) {
  std::vector<FString> order;
  auto callback = [&](const char* who) {
    // The name is captured by value and the list by reference: both callbacks write to one list,
    // which then shows who was called first.
    return FDirectoryChangedCallback::CreateLambda([&order, who](const FChanges& c) {
      order.push_back(FString(who) + ":" + kelvo::str::FromInt(static_cast<long long>(c.size())));
    });
  };
  FDelegateHandle first, second;
  ASSERT_TRUE(Watcher.RegisterDirectoryCallback(Folder, callback("first"), first, 0));
  ASSERT_TRUE(Watcher.RegisterDirectoryCallback(Folder, callback("second"), second, 0));
  EXPECT_NE(first, second);
  EXPECT_EQ(Watcher.GetRequestCount(), 1u);
  const std::size_t systemWatches = Watcher.GetSystemWatchCount();

  WriteFile(In("a.txt"), "1");
  EXPECT_TRUE(order.empty());  // nothing outside Tick
  Watcher.Tick(0.f);
  // Making and writing one file gives two changes, Added and Modified, hence the 2. Callbacks of
  // one request run in the order they were registered.
  EXPECT_EQ(order, (std::vector<FString>{"first:2", "second:2"}));

  // The same folder spelt differently is its own registration on the same system watch.
  FRecorder other;
  // Requests are matched by folder text, so "/." makes a second one. inotify gives the same watch
  // for the same folder, whatever path names it, so the system count stays.
  const FDelegateHandle otherHandle = Register(other, 0, Folder + "/.");
  EXPECT_EQ(Watcher.GetRequestCount(), 2u);
  EXPECT_EQ(Watcher.GetSystemWatchCount(), systemWatches);

  EXPECT_FALSE(Watcher.UnregisterDirectoryCallback(Dir.Get(), first));  // not under that folder
  EXPECT_TRUE(Watcher.UnregisterDirectoryCallback(Folder, first));
  order.clear();
  WriteFile(In("b.txt"), "1");
  Watcher.Tick(0.f);
  EXPECT_EQ(order, (std::vector<FString>{"second:2"}));
  // The path keeps the spelling used at registration, including the "/./".
  EXPECT_EQ(other.All().back(), FDirectoryChange(Folder + "/./b.txt", EAction::Modified));

  EXPECT_TRUE(Watcher.UnregisterDirectoryCallback(Folder, second));
  EXPECT_FALSE(Watcher.UnregisterDirectoryCallback(Folder, second));
  // A request ends with its last callback; once both are gone, no system watch may be left over.
  EXPECT_TRUE(Watcher.UnregisterDirectoryCallback(Folder + "/.", otherHandle));
  EXPECT_EQ(Watcher.GetRequestCount(), 0u);
  EXPECT_EQ(Watcher.GetSystemWatchCount(), 0u);
}

TEST_F(DirectoryWatcherTest, CreateWriteAndRenameInOneTickArriveAsOneBatch) {
  FRecorder recorder;
  Register(recorder);
  // There is no Tick between these calls, so their events wait in the inotify queue and are read
  // together.
  WriteFile(In("model.glb"), "1");
  WriteFile(In("model.glb"), "2", O_APPEND);
  WriteFile(In("model.glb"), "3", O_APPEND);
  Rename(In("model.glb"), In("renamed.glb"));
  WriteFile(In("renamed.glb"), "4", O_APPEND);
  ASSERT_EQ(::unlink(In("renamed.glb").c_str()), 0);

  Watcher.Tick(0.016f);
  ASSERT_EQ(recorder.Calls.size(), 1u);
  // A rename inside the folder shows as Removed for the old name and Added for the new one.
  // Modified is merged per name, so the write after the rename gets its own entry.
  EXPECT_EQ(recorder.Calls[0], (FChanges{{In("model.glb"), EAction::Added},
                                         {In("model.glb"), EAction::Modified},  // three writes, one Modified
                                         {In("model.glb"), EAction::Removed},
                                         {In("renamed.glb"), EAction::Added},
                                         {In("renamed.glb"), EAction::Modified},
                                         {In("renamed.glb"), EAction::Removed}}));
  // The changes were taken out when delivered, and a tick without changes makes no call, not even
  // with an empty batch.
  Watcher.Tick(0.016f);
  EXPECT_EQ(recorder.Calls.size(), 1u);

  // A write in a later tick is a change of its own.
  WriteFile(In("settings.json"), "{}");
  Watcher.Tick(0.016f);
  WriteFile(In("settings.json"), "{ }");
  Watcher.Tick(0.016f);
  // The batches are the six changes above, then Added and Modified for the new file, then the
  // rewrite alone. Merging does not reach across ticks.
  ASSERT_EQ(recorder.Calls.size(), 3u);
  EXPECT_EQ(recorder.Calls[2], (FChanges{{In("settings.json"), EAction::Modified}}));
}

TEST_F(DirectoryWatcherTest, SubFoldersFollowTheFlags) {
  FRecorder tree, topOnly, withFolders;
  // One folder with three different flag values makes three requests, because the flags are part
  // of the match.
  Register(tree, EDirectoryWatchFlags::None);
  Register(topOnly, EDirectoryWatchFlags::TopLevelOnly);
  Register(withFolders, EDirectoryWatchFlags::ReportFolderNames);
  EXPECT_EQ(Watcher.GetRequestCount(), 3u);

  // Made and filled before the watcher could look into it: found by a scan.
  MakeFolder(In("textures"));
  MakeFolder(In("textures/deep"));
  WriteFile(In("textures/deep/albedo.png"), "png");
  Watcher.Tick(0.f);
  // Only Added is reported: the file was written before its folder had a watch, so there was no
  // write event to turn into Modified.
  EXPECT_EQ(tree.All(), (FChanges{{In("textures/deep/albedo.png"), EAction::Added}}));
  // The file lies two levels down, and the new top-level folder itself is not reported without
  // ReportFolderNames.
  EXPECT_TRUE(topOnly.All().empty());
  EXPECT_EQ(withFolders.All(), (FChanges{{In("textures"), EAction::Added},
                                         {In("textures/deep"), EAction::Added},
                                         {In("textures/deep/albedo.png"), EAction::Added}}));

  // A renamed sub-folder is followed under its new name.
  Rename(In("textures"), In("maps"));
  // By now the sub-folders have watches of their own, so this file gives both Added and Modified,
  // unlike the scanned one.
  WriteFile(In("maps/deep/normal.png"), "png");
  WriteFile(In("top.txt"), "1");
  // Clearing after the changes loses nothing, since delivery waits for the Tick below.
  tree.Calls.clear();
  topOnly.Calls.clear();
  withFolders.Calls.clear();
  Watcher.Tick(0.f);
  EXPECT_EQ(tree.All(), (FChanges{{In("maps/deep/normal.png"), EAction::Added},
                                  {In("maps/deep/normal.png"), EAction::Modified},
                                  {In("top.txt"), EAction::Added},
                                  {In("top.txt"), EAction::Modified}}));
  EXPECT_EQ(topOnly.All(), (FChanges{{In("top.txt"), EAction::Added}, {In("top.txt"), EAction::Modified}}));
  EXPECT_EQ(withFolders.All().front(), FDirectoryChange(In("textures"), EAction::Removed));
  EXPECT_EQ(withFolders.All()[1], FDirectoryChange(In("maps"), EAction::Added));
}

TEST_F(DirectoryWatcherTest, DeletedFolderGivesItsWatchUpQuietly) {
  FRecorder recorder, survivor;
  const FDelegateHandle handle = Register(recorder);
  MakeFolder(Dir / "other");
  const FDelegateHandle survivorHandle = Register(survivor, 0, Dir / "other");
  MakeFolder(In("sub"));
  // This tick puts a watch on "sub", so the write below is seen as an event before the folder is
  // deleted.
  Watcher.Tick(0.f);

  WriteFile(In("sub/pending.txt"), "1");
  std::filesystem::remove_all(Folder.c_str());
  WriteFile(Dir / "other/still.txt", "1");
  // Tick removes requests that no longer watch anything before it delivers, so the change to
  // "pending.txt" is dropped together with its request.
  Watcher.Tick(0.f);
  EXPECT_TRUE(recorder.Calls.empty());  // the folder's last changes go with it
  EXPECT_EQ(Watcher.GetRequestCount(), 1u);
  // The handle went with the request, so there is nothing left to unregister.
  EXPECT_FALSE(Watcher.UnregisterDirectoryCallback(Folder, handle));
  EXPECT_EQ(survivor.All().size(), 2u);

  // Made again, it can be watched again.
  MakeFolder(Folder);
  FRecorder again;
  // The old request is gone, so the same text makes a new one; the earlier recorder is not
  // attached to it and must stay empty.
  Register(again);
  WriteFile(In("new.txt"), "1");
  Watcher.Tick(0.f);
  EXPECT_EQ(again.All().size(), 2u);
  EXPECT_TRUE(recorder.Calls.empty());
  EXPECT_TRUE(Watcher.UnregisterDirectoryCallback(Dir / "other", survivorHandle));
}

TEST_F(DirectoryWatcherTest, WhatCannotBeWatchedIsRefused) {
  WriteFile(Dir / "file.txt", "1");
  FRecorder recorder;
  // A valid handle serves as a marker: a refused registration must leave the caller's handle as it
  // was.
  const FDelegateHandle before = FDelegateHandle::MakeNew();
  // The empty name is refused at once; for the missing folder and the plain file a request is made
  // first and dropped because it is not watching.
  for (const FString& folder : {FString(), Dir / "missing", Dir / "file.txt"}) {
    FDelegateHandle handle = before;
    EXPECT_FALSE(Watcher.RegisterDirectoryCallback(folder, recorder.Callback(), handle, 0)) << folder;
    EXPECT_EQ(handle, before);
  }
  FDelegateHandle handle = before;
  EXPECT_FALSE(Watcher.RegisterDirectoryCallback(Folder, FDirectoryChangedCallback(), handle, 0));
  EXPECT_EQ(handle, before);
  EXPECT_EQ(Watcher.GetRequestCount(), 0u);
  EXPECT_EQ(Watcher.GetSystemWatchCount(), 0u);
  EXPECT_FALSE(Watcher.UnregisterDirectoryCallback(Folder, FDelegateHandle()));
  Watcher.Tick(0.f);  // nothing watched: nothing happens
}

TEST_F(DirectoryWatcherTest, CallbacksMayUnregisterDuringDelivery) {
  // The lambdas capture these by reference, because a handle gets its value only when its
  // registration returns; a copy taken earlier would be invalid.
  FDelegateHandle first, second, third;
  std::vector<FString> calls;
  // The first removes itself and the second; the third still runs.
  ASSERT_TRUE(Watcher.RegisterDirectoryCallback(Folder, FDirectoryChangedCallback::CreateLambda([&](const FChanges&) {
                                                  calls.push_back("first");
                                                  EXPECT_TRUE(Watcher.UnregisterDirectoryCallback(Folder, first));
                                                  // The second callback belongs to the batch being
                                                  // delivered, but each handle is looked up again just
                                                  // before its call, so it is skipped.
                                                  EXPECT_TRUE(Watcher.UnregisterDirectoryCallback(Folder, second));
                                                  Watcher.Tick(0.f);  // a nested tick does nothing
                                                }),
                                                first, 0));
  ASSERT_TRUE(Watcher.RegisterDirectoryCallback(
      Folder, FDirectoryChangedCallback::CreateLambda([&](const FChanges&) { calls.push_back("second"); }), second, 0));
  ASSERT_TRUE(Watcher.RegisterDirectoryCallback(Folder, FDirectoryChangedCallback::CreateLambda([&](const FChanges&) {
                                                  calls.push_back("third");
                                                  // This removes the last callback, so the request
                                                  // itself is erased while delivery is still running,
                                                  // which gives the count of 0 below.
                                                  EXPECT_TRUE(Watcher.UnregisterDirectoryCallback(Folder, third));
                                                }),
                                                third, 0));
  WriteFile(In("x"), "1");
  Watcher.Tick(0.f);
  EXPECT_EQ(calls, (std::vector<FString>{"first", "third"}));
  EXPECT_EQ(Watcher.GetRequestCount(), 0u);
}

TEST_F(DirectoryWatcherTest, CallbackOfADeadObjectIsNotCalled) {
  UWatchingObject* alive = NewObject<UWatchingObject>(nullptr, FName("Alive"));
  UWatchingObject* dying = NewObject<UWatchingObject>(nullptr, FName("Dying"));
  FDelegateHandle a, d;
  ASSERT_TRUE(Watcher.RegisterDirectoryCallback(
      Folder, FDirectoryChangedCallback::CreateUObject(alive, &UWatchingObject::OnFolderChanged), a, 0));
  ASSERT_TRUE(Watcher.RegisterDirectoryCallback(
      Folder, FDirectoryChangedCallback::CreateUObject(dying, &UWatchingObject::OnFolderChanged), d, 0));
  dying->MarkAsGarbage();
  // The registration for the dead object stays in the watcher, and the Tick below must get past it
  // and still reach the other one.
  CollectGarbage();
  WriteFile(In("x"), "1");
  Watcher.Tick(0.f);
  // Only this counter is read; the other object may no longer exist after the collection.
  EXPECT_EQ(alive->Calls, 1);
  alive->MarkAsGarbage();
  CollectGarbage();
}

TEST(KelvoDirectoryWatcherModule, LoadsByNameAndOwnsTheService) {
  // The first request loads the module, so the lookup by name below finds it.
  DirectoryWatchService* watcher = KelvoDirectoryWatcherModule::GetDirectoryWatcher();
  ASSERT_NE(watcher, nullptr);
  FModuleManager& modules = FModuleManager::Get();
  auto* module = modules.GetModulePtr<KelvoDirectoryWatcherModule>("KelvoDirectoryWatcher");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetWatcher(), watcher);
  EXPECT_FALSE(module->IsGameModule());
  EXPECT_TRUE(module->SupportsDynamicReloading());

  FTempDir dir;
  FDelegateHandle handle;
  // The registration is left in place so that the module is unloaded with a live watch. The
  // watcher pointer must not be used after that.
  ASSERT_TRUE(watcher->RegisterDirectoryCallback(
      dir.Get(), FDirectoryChangedCallback::CreateLambda([](const FChanges&) {}), handle, 0));
  // Shut-down ends every watch with the service.
  EXPECT_TRUE(modules.UnloadModule("KelvoDirectoryWatcher"));
  EXPECT_NE(KelvoDirectoryWatcherModule::GetDirectoryWatcher(), nullptr);
}
