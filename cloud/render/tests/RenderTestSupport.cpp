#include "cloud/render/tests/RenderTestSupport.h"
#include "session/tests/KelvoSubsystemTestAccess.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace kelvo::test {
namespace {

// Appends the low byte first, because zip fields are little-endian: 0x0102 becomes the bytes 02
// 01.
void Put16(std::string& Out, unsigned Value) {
  Out += static_cast<char>(Value & 0xff);
  Out += static_cast<char>((Value >> 8) & 0xff);
}
void Put32(std::string& Out, unsigned long Value) {
  Put16(Out, static_cast<unsigned>(Value & 0xffff));
  Put16(Out, static_cast<unsigned>((Value >> 16) & 0xffff));
}

}  // namespace

void PrintTo(const FRenderEvent& Event, std::ostream* Out) {
  *Out << Event.Event << "(" << Event.Url << ", " << Event.Zip << ", " << Event.Chunks << "/" << Event.TotalChunks
       << ")";
}

// Opening truncates the file before the size is checked, so a size from 1 to 99 fails the
// assertion and leaves an empty file. The assertion returns from this function only, and the
// calling test runs on unless it checks for fatal failures.
void WriteZipOfSize(const std::filesystem::path& Path, std::size_t Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  if (Bytes == 0) return;
  // A local header (30 + name), the data, a central header (46 + name) and the end record (22).
  constexpr std::size_t kOverhead = 100;
  ASSERT_GE(Bytes, kOverhead);
  std::string Data(Bytes - kOverhead, '\0');
  // Seeding with the size gives the same bytes for the same size on each run, and random bytes
  // leave little for compression to gain.
  std::mt19937 Random(static_cast<unsigned>(Bytes));
  for (char& C : Data) C = static_cast<char>(Random());
  const unsigned long Crc = crc32(0, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size()));
  std::string Zip;
  // Writes both header kinds, since the central one repeats the local fields after an extra
  // version field and adds its own before the name. It reads Crc and Data, so both must be final
  // before the first call.
  auto Header = [&](bool bCentral) {
    Put32(Zip, bCentral ? 0x02014b50 : 0x04034b50);
    if (bCentral) Put16(Zip, 20);
    Put16(Zip, 20);    // version needed
    Put16(Zip, 0);     // flags
    Put16(Zip, 0);     // stored
    Put16(Zip, 0);     // time
    Put16(Zip, 0x21);  // 1980-01-01
    Put32(Zip, Crc);
    Put32(Zip, Data.size());
    Put32(Zip, Data.size());
    Put16(Zip, 1);  // name length
    Put16(Zip, 0);  // extra length
    if (bCentral) {
      Put16(Zip, 0);  // comment
      Put16(Zip, 0);  // disk
      Put16(Zip, 0);  // internal attributes
      Put32(Zip, 0);  // external attributes
      Put32(Zip, 0);  // local header offset
    }
    Zip += 'a';
  };
  Header(false);
  Zip += Data;
  // The end record needs the place and length of the central header, so both are measured while
  // appending. For Bytes = 150 the data is 50 bytes, the offset is 31 + 50 = 81, the central
  // header takes 47, and the 22 of the end record make 150.
  const std::size_t CentralOffset = Zip.size();
  Header(true);
  const std::size_t CentralSize = Zip.size() - CentralOffset;
  Put32(Zip, 0x06054b50);
  Put16(Zip, 0);
  Put16(Zip, 0);
  Put16(Zip, 1);
  Put16(Zip, 1);
  Put32(Zip, CentralSize);
  Put32(Zip, CentralOffset);
  Put16(Zip, 0);
  Out << Zip;
}

void RenderServiceTestBase::SetUp() {
  ASSERT_TRUE(Service.Started()) << Service.GetError();
  Engine = std::make_unique<FKelvoTestEngine>();
  ASSERT_TRUE(Engine->Started()) << Engine->GetStartError();
  Hub = Engine->Hub();
  FKelvoSubsystemTestAccess::SignIn(*Hub).SetUserUID("uid-ada-91");

  // Links go to a stand-in for the browser, never to a real one.
  BrowserDir = Engine->GetSavedDir() / "browser";
  std::filesystem::create_directories(BrowserDir);
  const std::filesystem::path Opener = BrowserDir / "xdg-open";
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // is made executable. Each call of the script appends its arguments as one line.
  std::ofstream(Opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" << (BrowserDir / "opened").string() << "\"\n";
  ::chmod(Opener.c_str(), 0700);
  const char* Path = std::getenv("PATH");
  const std::string SearchPath = BrowserDir.string() + ":" + (Path ? Path : "/usr/bin:/bin");
  Environment.push_back(std::make_unique<FScopedEnv>("PATH", SearchPath.c_str()));
  Environment.push_back(std::make_unique<FScopedEnv>("KELVO_INSTALLATION_SETTINGS", nullptr));
  Environment.push_back(std::make_unique<FScopedEnv>("KELVO_RENDER_SERVICE_BASE_URL", Service.BaseUrl().c_str()));
  Environment.push_back(std::make_unique<FScopedEnv>("KELVO_RENDER_SERVICE_KEY", kRenderServiceKey));
  Environment.push_back(std::make_unique<FScopedEnv>("KELVO_HTTP_CA_FILE", Service.CaFile().c_str()));
}

void RenderServiceTestBase::TearDown() {
  // The engine goes first, so that it shuts down while the test's environment still holds. Both
  // steps also work when SetUp stopped early and left nothing to release.
  Engine.reset();
  Environment.clear();
}

std::vector<FRenderEvent> RenderServiceTestBase::Run(UKelvoRender* Action) {
  // The handlers share ownership of the list because they stay bound to the action and may outlive
  // this call.
  auto Events = std::make_shared<std::vector<FRenderEvent>>();
  auto Note = [Events](const char* Name) {
    return [Events, Name](FString Url, FString Zip, int32 Chunks, int32 Total) {
      Events->push_back({Name, std::move(Url), std::move(Zip), Chunks, Total});
    };
  };
  Action->OnLinkReceived.AddLambda(Note("link"));
  Action->OnChunkSent.AddLambda(Note("chunk"));
  Action->OnSuccess.AddLambda(Note("success"));
  Action->OnFailure.AddLambda(Note("failure"));
  auto Ended = [&Events] {
    return !Events->empty() && (Events->back().Event == "success" || Events->back().Event == "failure");
  };
  // The handlers are bound before this call, so an event fired from within Activate is recorded
  // too.
  Action->Activate();
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!Ended() && std::chrono::steady_clock::now() < GiveUp) {
    Engine->GetLoop().Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A timeout is reported without leaving the function, since a fatal assertion cannot be used
  // where a value is returned. The caller still gets the events seen so far.
  EXPECT_TRUE(Ended()) << "the render action never reported its end";
  // Nothing more may follow.
  for (int Frame = 0; Frame < 5; ++Frame) Engine->GetLoop().Tick();
  return *Events;
}

std::vector<std::string> RenderServiceTestBase::OpenedLinks(bool bWaitForOne) const {
  std::vector<std::string> Lines;
  // The stand-in runs in the background; give it time to write (a hang guard).
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (bWaitForOne && std::chrono::steady_clock::now() < GiveUp && !std::filesystem::exists(BrowserDir / "opened"))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // If nothing was opened the file does not exist, the stream fails and the result is empty.
  std::ifstream In(BrowserDir / "opened");
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

std::vector<std::string> RenderServiceTestBase::RequestPaths() const {
  std::vector<std::string> Paths;
  for (const nlohmann::json& Request : Service.Requests()) Paths.push_back(Request["path"].get<std::string>());
  return Paths;
}

}  // namespace kelvo::test
