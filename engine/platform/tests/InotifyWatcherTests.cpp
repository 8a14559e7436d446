/*
 * Exercises FInotifyWatcher on real temporary folders, with plain system calls as the source of
 * the events. The tests that look at events add a watch, change the folder and then call Poll, and
 * the changes must fall between those two calls to be seen. Seen cuts the polled events down to
 * FSeen values, so that a whole sequence, order included, is compared in one step.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/tests/TempDir.h"
#include "engine/platform/InotifyWatcher.h"

namespace {

using EKind = EDirectoryEventKind;

// Writes with plain system calls: one open, one write, one close.
void WriteFile(const FString& path, const FString& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A failed ASSERT_ returns from this helper only, so the calling test still runs on.
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
  ASSERT_EQ(::close(fd), 0);
}

// Leaves out the watch id and the cookie, which are not known in advance; tests that care about
// them read the events themselves.
struct FSeen {
  EKind Kind;
  FString Name;
  bool bIsDirectory;
  friend bool operator==(const FSeen&, const FSeen&) = default;
};
// GoogleTest uses this to print a failed comparison. A folder gets a trailing slash, so "sub" ends
// in "sub/".
std::ostream& operator<<(std::ostream& os, const FSeen& s) {
  return os << int(s.Kind) << ":" << s.Name << (s.bIsDirectory ? "/" : "");
}

std::vector<FSeen> Seen(const std::vector<FDirectoryEvent>& events) {
  std::vector<FSeen> out;
  for (const FDirectoryEvent& e : events) out.push_back({e.Kind, e.Name, e.bIsDirectory});
  return out;
}

}  // namespace

TEST(InotifyWatcher, ReportsEntriesOfTheFolderInOrder) {
  FTempDir dir;
  FInotifyWatcher watcher;
  ASSERT_TRUE(watcher.IsValid());
  const int32 id = watcher.AddWatch(dir.Get());
  ASSERT_GE(id, 0);
  EXPECT_TRUE(watcher.Poll().empty());

  WriteFile(dir / "a.txt", "1");
  ASSERT_EQ(std::rename((dir / "a.txt").c_str(), (dir / "b.txt").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(::unlink((dir / "b.txt").c_str()), 0);

  // One Poll collects all four changes: the write gives two events, the rename two, mkdir and
  // unlink one each, six in all.
  const std::vector<FDirectoryEvent> events = watcher.Poll();
  EXPECT_EQ(Seen(events), (std::vector<FSeen>{{EKind::Created, "a.txt", false},
                                              {EKind::ClosedAfterWrite, "a.txt", false},
                                              {EKind::MovedFrom, "a.txt", false},
                                              {EKind::MovedTo, "b.txt", false},
                                              {EKind::Created, "sub", true},
                                              {EKind::Deleted, "b.txt", false}}));
  // Must stop the test here, because events[2] and events[3] are indexed below and the EXPECT_EQ
  // above does not.
  ASSERT_EQ(events.size(), 6u);
  for (const FDirectoryEvent& e : events) EXPECT_EQ(e.WatchId, id);
  // The shared non-zero cookie is what ties the two halves of a rename together.
  EXPECT_NE(events[2].Cookie, 0u);
  EXPECT_EQ(events[2].Cookie, events[3].Cookie);
  EXPECT_TRUE(watcher.Poll().empty());
}

TEST(InotifyWatcher, OneWatchPerFolderCountedByUse) {
  FTempDir dir;
  FInotifyWatcher watcher;
  const int32 first = watcher.AddWatch(dir.Get());
  const int32 second = watcher.AddWatch(dir / ".");  // the same folder under another name
  ASSERT_GE(first, 0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(watcher.GetWatchCount(), 1u);

  // Two AddWatch calls need two RemoveWatch calls: this one only lowers the use count, so the
  // write to "x" still yields its Created and ClosedAfterWrite.
  EXPECT_TRUE(watcher.RemoveWatch(first));
  EXPECT_TRUE(watcher.IsWatching(first));
  WriteFile(dir / "x", "1");
  EXPECT_EQ(watcher.Poll().size(), 2u);

  EXPECT_TRUE(watcher.RemoveWatch(first));
  EXPECT_FALSE(watcher.IsWatching(first));
  EXPECT_FALSE(watcher.RemoveWatch(first));
  WriteFile(dir / "y", "1");
  EXPECT_TRUE(watcher.Poll().empty());  // nothing of a removed watch, not even its end
}

TEST(InotifyWatcher, DeletedFolderEndsItsWatch) {
  FTempDir dir;
  const FString folder = dir / "watched";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // Written before the watch exists, so its creation is not among the events expected below.
  WriteFile(folder + "/f", "1");
  FInotifyWatcher watcher;
  const int32 id = watcher.AddWatch(folder);
  ASSERT_GE(id, 0);

  std::filesystem::remove_all(folder.c_str());
  // The content goes first, then the folder, then the watch. The last two events concern the
  // folder itself and so carry an empty name.
  EXPECT_EQ(Seen(watcher.Poll()),
            (std::vector<FSeen>{
                {EKind::Deleted, "f", false}, {EKind::FolderDeleted, "", false}, {EKind::WatchEnded, "", false}}));
  EXPECT_FALSE(watcher.IsWatching(id));
  // The watch ended by itself, so there is no use left to give back.
  EXPECT_FALSE(watcher.RemoveWatch(id));
}

TEST(InotifyWatcher, RefusesWhatIsNotAReadableFolder) {
  FTempDir dir;
  WriteFile(dir / "file", "1");
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);

  FInotifyWatcher watcher;
  EXPECT_EQ(watcher.AddWatch(dir / "file"), -1);
  EXPECT_EQ(watcher.AddWatch(dir / "missing"), -1);
  EXPECT_EQ(watcher.AddWatch(""), -1);
  // The explicit length 3 keeps the NUL inside the string; a system call given its c_str() would
  // see just "a".
  EXPECT_EQ(watcher.AddWatch(FString("a\0b", 3)), -1);
  EXPECT_EQ(watcher.AddWatch(dir / "link", /*bFollowSymlink=*/false), -1);
  EXPECT_GE(watcher.AddWatch(dir / "link", /*bFollowSymlink=*/true), 0);
  // The followed link is the one success, so the refused calls left no watch behind.
  EXPECT_EQ(watcher.GetWatchCount(), 1u);
}
