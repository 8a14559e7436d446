// Encodes 300 frames of 1920 x 1080 with FVideoRecorder and the same raw
// frames with ffmpeg(1) at the same x264 settings, and prints both times and
// their ratio. Run by hand: kelvo-video-bench [folder] (default: a temp folder).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/video/VideoRecorder.h"

// POSIX leaves it to the program to declare this. It is passed on so that the child inherits our
// environment.
extern char** environ;

namespace {

// 300 frames at 30 a second make a 10 second video. At four bytes a pixel they take about 2.5 GB,
// once in memory and once more in the raw file.
constexpr int32 Width = 1920;
constexpr int32 Height = 1080;
constexpr int32 Frames = 300;
constexpr int32 Fps = 30;

// A lit sphere sweeping over a gradient: smooth areas and moving edges, as renders have.
void DrawFrame(std::vector<FColor>& Pixels, int32 Index) {
  // The centre moves from 20% of the width towards 80%: x is 384 in frame 0 and 960 in frame 150.
  // The leading 0.6 makes the division floating point.
  const double Cx = Width * (0.2 + 0.6 * Index / Frames);
  const double Cy = Height * 0.5;
  const double R = Height * 0.3;
  for (int32 Y = 0; Y < Height; ++Y)
    for (int32 X = 0; X < Width; ++X) {
      // Offsets are in units of the radius, so the sphere's outline lies where D2 is 1.
      const double Dx = (X - Cx) / R;
      const double Dy = (Y - Cy) / R;
      const double D2 = Dx * Dx + Dy * Dy;
      FColor& P = Pixels[static_cast<std::size_t>(Y) * Width + X];
      if (D2 < 1.0) {
        // The square root is the surface's height towards the viewer, so the sum is the normal's
        // dot product with a light direction of (-1, -1, 1). It peaks at about 1.73, and dividing
        // by 1.8 keeps Shade below 1 and the colours within a byte. At the centre Shade is 0.2 +
        // 0.8 / 1.8, about 0.64, which gives a red of 148.
        const double Shade = 0.2 + 0.8 * std::max(0.0, (-Dx - Dy + std::sqrt(1.0 - D2)) / 1.8);
        P = FColor(static_cast<uint8>(230 * Shade), static_cast<uint8>(120 * Shade), static_cast<uint8>(60 * Shade));
      } else {
        // Integer arithmetic, so the multiplication must come first: row 540 gives 40 + 30 = 70,
        // while Y / Height alone would be 0 in every row.
        P = FColor(static_cast<uint8>(40 + 60 * Y / Height), static_cast<uint8>(40 + 60 * Y / Height),
                   static_cast<uint8>(60 + 80 * Y / Height));
      }
    }
}

// Blocks until the program ends and returns its exit code, or -1 when it cannot be started or a
// signal ended it.
int RunProgram(const std::vector<std::string>& Args) {
  std::vector<char*> Argv;
  // These pointers borrow the strings in Args, which outlive the call. The cast only satisfies the
  // signature, as posix_spawnp does not modify them.
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0) return -1;
  int Status = 0;
  waitpid(Pid, &Status, 0);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path Folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "kelvo-video-bench";
  fs::create_directories(Folder);
  const fs::path Raw = Folder / "frames.bgra";
  // All frames are drawn and kept before either clock starts, so drawing is not part of the times.
  std::vector<std::vector<FColor>> All(Frames, std::vector<FColor>(static_cast<std::size_t>(Width) * Height));
  {
    // The inner block closes the stream, which flushes the last bytes before ffmpeg reads the
    // file.
    std::ofstream Out(Raw, std::ios::binary);
    for (int32 I = 0; I < Frames; ++I) {
      DrawFrame(All[static_cast<std::size_t>(I)], I);
      Out.write(reinterpret_cast<const char*>(All[static_cast<std::size_t>(I)].data()),
                static_cast<std::streamsize>(All[static_cast<std::size_t>(I)].size() * sizeof(FColor)));
    }
  }

  using Clock = std::chrono::steady_clock;
  const auto Start = Clock::now();
  FVideoRecorder Recorder;
  if (!Recorder.Open((Folder / "kelvo.mp4").string(), Width, Height, Fps, 2000)) {
    std::fprintf(stderr, "open failed: %s\n", Recorder.GetLastError().c_str());
    return 1;
  }
  for (const std::vector<FColor>& Frame : All) Recorder.EncodeFrame(Frame);
  // Closing is timed as well, since ffmpeg's time also includes finishing its file.
  Recorder.Close();
  const double Ours = std::chrono::duration<double>(Clock::now() - Start).count();

  const auto PeerStart = Clock::now();
  // Raw frames carry no header, so the pixel format, size and rate have to be given before the
  // input. "-y" replaces the output of an earlier run without asking. This time also covers
  // starting the process and reading the raw file.
  const int Rc = RunProgram({"ffmpeg",
                             "-v",
                             "error",
                             "-y",
                             "-f",
                             "rawvideo",
                             "-pix_fmt",
                             "bgra",
                             "-s",
                             std::to_string(Width) + "x" + std::to_string(Height),
                             "-r",
                             std::to_string(Fps),
                             "-i",
                             Raw.string(),
                             "-c:v",
                             "libx264",
                             "-preset",
                             "medium",
                             "-crf",
                             "10",
                             "-tune",
                             "zerolatency",
                             "-g",
                             "12",
                             "-bf",
                             "3",
                             "-keyint_min",
                             "25",
                             "-b:v",
                             "2000k",
                             "-pix_fmt",
                             "yuv420p",
                             (Folder / "ffmpeg.mp4").string()});
  const double Peer = std::chrono::duration<double>(Clock::now() - PeerStart).count();
  std::printf("FVideoRecorder: %d frames %dx%d in %.2f s (%.1f fps)\n", Frames, Width, Height, Ours, Frames / Ours);
  if (Rc != 0) {
    std::printf("ffmpeg(1) did not run (exit %d); is the ffmpeg package installed?\n", Rc);
    return 1;
  }
  std::printf("ffmpeg(1):      %d frames %dx%d in %.2f s (%.1f fps)\n", Frames, Width, Height, Peer, Frames / Peer);
  // Below 1 means FVideoRecorder was faster: 5 s against 10 s prints 0.50.
  std::printf("ratio FVideoRecorder / ffmpeg: %.2f\n", Ours / Peer);
  return 0;
}
