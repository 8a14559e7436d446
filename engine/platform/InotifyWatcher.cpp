#include "engine/platform/InotifyWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// IN_ONLYDIR makes adding a non-folder fail; IN_EXCL_UNLINK stops events for entries that were
// unlinked but are still open.
constexpr uint32 WatchMask = IN_CREATE | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                             IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// Room for many events per read; one event is at most sizeof(inotify_event) + NAME_MAX + 1.
constexpr std::size_t ReadBufferSize = 64 * 1024;
// A folder that changes without pause must not keep a poll reading forever.
constexpr int MaxReadsPerPoll = 64;

// Bits are tested rather than compared whole, since a mask may also carry flags such as IN_ISDIR.
// Overflow comes first because it belongs to no watch.
std::optional<EDirectoryEventKind> KindOf(uint32 mask) {
  if (mask & IN_Q_OVERFLOW) return EDirectoryEventKind::Overflow;
  if (mask & IN_IGNORED) return EDirectoryEventKind::WatchEnded;
  if (mask & IN_DELETE_SELF) return EDirectoryEventKind::FolderDeleted;
  if (mask & IN_MOVE_SELF) return EDirectoryEventKind::FolderMoved;
  if (mask & IN_CREATE) return EDirectoryEventKind::Created;
  if (mask & IN_CLOSE_WRITE) return EDirectoryEventKind::ClosedAfterWrite;
  if (mask & IN_DELETE) return EDirectoryEventKind::Deleted;
  if (mask & IN_MOVED_FROM) return EDirectoryEventKind::MovedFrom;
  if (mask & IN_MOVED_TO) return EDirectoryEventKind::MovedTo;
  return std::nullopt;  // IN_UNMOUNT: an IN_IGNORED follows
}

}  // namespace

FInotifyWatcher::FInotifyWatcher() : Fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

int32 FInotifyWatcher::AddWatch(const FString& folder, bool bFollowSymlink) {
  // A null byte inside the path would cut it short at c_str() and watch another folder.
  if (!IsValid() || folder.empty() || folder.find('\0') != FString::npos) return -1;
  const uint32 mask = WatchMask | (bFollowSymlink ? 0u : uint32(IN_DONT_FOLLOW));
  const int wd = ::inotify_add_watch(Fd.Get(), folder.c_str(), mask);
  if (wd < 0) return -1;
  // The system returns the same descriptor for a folder already watched, so two adds give a count
  // of 2 and need two removals.
  ++UseCounts[wd];
  return wd;
}

bool FInotifyWatcher::RemoveWatch(int32 watchId) {
  const auto it = UseCounts.find(watchId);
  if (it == UseCounts.end()) return false;
  if (--it->second == 0) {
    // Forgotten before the system call: the IN_IGNORED that removal queues then finds no entry,
    // and Parse drops it.
    UseCounts.erase(it);
    // Fails harmlessly when the system has already ended the watch.
    ::inotify_rm_watch(Fd.Get(), watchId);
  }
  return true;
}

std::vector<FDirectoryEvent> FInotifyWatcher::Poll() {
  std::vector<FDirectoryEvent> events;
  if (!IsValid()) return events;
  // Not zeroed: read() fills what Parse looks at, and a poll comes every frame.
  const auto buffer = std::make_unique_for_overwrite<char[]>(ReadBufferSize);
  for (int i = 0; i < MaxReadsPerPoll; ++i) {
    const ssize_t n = ::read(Fd.Get(), buffer.get(), ReadBufferSize);
    if (n > 0) {
      Parse(buffer.get(), std::size_t(n), events);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: nothing more queued
  }
  return events;
}

void FInotifyWatcher::Parse(const char* data, std::size_t size, std::vector<FDirectoryEvent>& out) {
  std::size_t offset = 0;
  while (size - offset >= sizeof(inotify_event)) {
    inotify_event header;
    // Copied out because the char buffer promises no alignment for the struct at this offset.
    std::memcpy(&header, data + offset, sizeof header);
    const std::size_t nameOffset = offset + sizeof header;
    if (header.len > size - nameOffset) break;  // never happens with whole reads; stay inside the buffer
    // Advanced before the filters below, so that their "continue" reaches the next record instead
    // of reading this one again.
    offset = nameOffset + header.len;

    const std::optional<EDirectoryEventKind> kind = KindOf(header.mask);
    if (!kind) continue;
    if (*kind != EDirectoryEventKind::Overflow) {
      const auto known = UseCounts.find(header.wd);
      if (known == UseCounts.end()) continue;  // removed by us; what was still queued for it is stale
      // Drops the whole count, however many uses were left, so a later RemoveWatch returns false.
      // The event itself is still delivered.
      if (*kind == EDirectoryEventKind::WatchEnded) UseCounts.erase(known);
    }

    FDirectoryEvent event;
    event.WatchId = *kind == EDirectoryEventKind::Overflow ? -1 : header.wd;
    event.Kind = *kind;
    event.bIsDirectory = (header.mask & IN_ISDIR) != 0;
    event.Cookie = header.cookie;
    // The length includes null padding: "a.txt" may come with a length of 16 and is cut to 5
    // characters.
    event.Name.assign(data + nameOffset, ::strnlen(data + nameOffset, header.len));
    out.push_back(std::move(event));
  }
}
