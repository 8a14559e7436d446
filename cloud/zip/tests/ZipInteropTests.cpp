// Archives made here are read back by unzip, 7z and Python's zipfile, and
// archives those tools make are extracted here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cloud/zip/Unzipper.h"
#include "cloud/zip/Zipper.h"
#include "cloud/zip/tests/ZipTestSupport.h"

namespace {

using namespace kelvo::zip_tests;

// An empty Password leaves the entries unencrypted. Zip64 records are written for files whose size
// reaches Zip64Threshold, so 0 turns them on for small files and 0xFFFFFFFF keeps them off here.
struct FArchiveCase {
  const char* Label;
  EZipCompressLevel Level;
  const char* Password;
  uint64 Zip64Threshold;
};

const FArchiveCase ArchiveCases[] = {
    {"stored", EZipCompressLevel::Level0, "", 0xFFFFFFFFull},
    {"deflated", EZipCompressLevel::Level6, "", 0xFFFFFFFFull},
    {"encrypted-stored", EZipCompressLevel::Level0, "p@ss word", 0xFFFFFFFFull},
    {"encrypted-deflated", EZipCompressLevel::Level9, "p@ss word", 0xFFFFFFFFull},
    {"zip64", EZipCompressLevel::Level6, "", 0},
    {"zip64-encrypted", EZipCompressLevel::Level1, "p@ss word", 0},
};

// Holds a two-byte and a three-byte UTF-8 sequence. A tool that reads the name in a single-byte
// code page makes a file of another name, and ExpectSameTree then misses it.
const char* const Utf8Name = "Farbvariante_\xC3\xBC\xE2\x82\xAC.txt";

class ZipInteropTest : public ::testing::Test {
 protected:
  // Builds the input tree that the tests zip. ExpectSameTree names the same four files, so a file
  // added here is compared only if it is added there too.
  void SetUp() override {
    // unzip spells UTF-8 names only under a UTF-8 locale.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    WriteFile(Dir / "in/readme.txt", SampleText(30000, 2));
    WriteFile(Dir / "in/sub/empty.bin", "");
    WriteFile(Dir / "in/sub/" + FString(Utf8Name), SampleText(777, 3));
    FString Binary;
    // 7919 is odd, so the low byte runs through all 256 values before it repeats, NUL and line
    // ends included. The largest product, 69999 * 7919 = 554322081, still fits a 32-bit int.
    for (int i = 0; i < 70000; ++i) Binary += static_cast<char>((i * 7919) & 0xFF);
    WriteFile(Dir / "in/sub/data.bin", Binary);
  }

  // The label becomes the file name, so labels must differ within a test: CancelIfExists refuses a
  // path that is already taken. A failed Zip is reported with EXPECT, since ASSERT can't be used
  // in a function that returns a value.
  FString MakeArchive(const FArchiveCase& Case) {
    UZipper* Zipper = UZipper::CreateZipper();
    Zipper->AddDirectory(Dir / "in");
    Zipper->SetZip64Threshold(Case.Zip64Threshold);
    const FString Archive = Dir / (FString(Case.Label) + ".zip");
    EXPECT_TRUE(Zipper->Zip(Archive, Case.Password, Case.Level, EZipCreationFlag::CancelIfExists))
        << Zipper->GetLastError();
    Zipper->MarkAsGarbage();
    return Archive;
  }

  // Checks that the four input files are there with equal bytes; it doesn't look for extra ones.
  // ASSERT_TRUE returns from this helper only, so after a missing file the calling test still goes
  // on to its next case.
  void ExpectSameTree(const FString& Out) {
    for (const FString& Name :
         {FString("readme.txt"), FString("sub/empty.bin"), FString("sub/data.bin"), "sub/" + FString(Utf8Name)}) {
      ASSERT_TRUE(Exists(Out + "/" + Name)) << Out << " " << Name;
      EXPECT_EQ(ReadFile(Out + "/" + Name), ReadFile(Dir / ("in/" + Name))) << Name;
    }
  }

  // Turns the asynchronous extraction into a plain call: the end event arrives while PumpUntil
  // drains the queue on this thread. bOk starts as false, so a run that never reports counts as
  // failed.
  bool ExtractHere(const FString& Archive, const FString& Out, const FString& Password) {
    UUnzipper* Unzipper = UUnzipper::CreateUnzipper();
    bool bDone = false;
    bool bOk = false;
    Unzipper->OnFilesUnzippedNative.AddLambda([&](bool bSuccess, int64) {
      bDone = true;
      bOk = bSuccess;
    });
    Unzipper->SetArchive(Archive);
    Unzipper->UnzipAllAsync(Out, Password, false);
    EXPECT_TRUE(PumpUntil([&] { return bDone; }));
    EXPECT_TRUE(bOk) << Unzipper->GetLastError();
    Unzipper->MarkAsGarbage();
    return bOk;
  }

  // GoogleTest makes a new fixture for each test, so no test sees the archives or output folders
  // of another.
  FScratchDir Dir;
};

TEST_F(ZipInteropTest, OurArchivesOpenInUnzip) {
  ASSERT_TRUE(HasTool("unzip"));
  for (const FArchiveCase& Case : ArchiveCases) {
    const FString Archive = MakeArchive(Case);
    const FString Out = Dir / (FString("unzip-") + Case.Label);
    // With -P the password comes as an argument, so unzip doesn't stop to ask for it.
    const FProcessRunResult Run = RunTool("unzip", {"-q", "-P", Case.Password, Archive, "-d", Out});
    EXPECT_TRUE(Run.Succeeded()) << Case.Label << ": " << Run.ExitCode << " " << Run.StdOut;
    ExpectSameTree(Out);
  }
}

TEST_F(ZipInteropTest, OurArchivesOpenIn7z) {
  ASSERT_TRUE(HasTool("7z"));
  for (const FArchiveCase& Case : ArchiveCases) {
    const FString Archive = MakeArchive(Case);
    const FString Out = Dir / (FString("7z-") + Case.Label);
    // 7z wants the values of -p and -o joined to the switch, where unzip takes them as separate
    // arguments. -y answers its questions, so the run can't wait for input.
    const FProcessRunResult Run = RunTool("7z", {"x", "-y", FString("-p") + Case.Password, "-o" + Out, Archive});
    EXPECT_TRUE(Run.Succeeded()) << Case.Label << ": " << Run.ExitCode << " " << Run.StdOut;
    ExpectSameTree(Out);
  }
}

TEST_F(ZipInteropTest, OurArchivesOpenInPythonZipfile) {
  // testzip reads each entry and returns the first one with a bad checksum, so exit code 3 tells
  // damaged data from a Python exception, which exits with 1. The doubled backslash lets Python
  // see the escape and not a line break inside its quotes.
  const FString Script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "if sys.argv[2]: z.setpassword(sys.argv[2].encode())\n"
      "if z.testzip() is not None: sys.exit(3)\n"
      "z.extractall(sys.argv[3])\n"
      "names = sorted(i.filename for i in z.infolist())\n"
      "print('\\n'.join(names))\n";
  for (const FArchiveCase& Case : ArchiveCases) {
    const FString Archive = MakeArchive(Case);
    const FString Out = Dir / (FString("py-") + Case.Label);
    const FProcessRunResult Run = RunPython(Script, {Archive, Case.Password, Out});
    EXPECT_TRUE(Run.Succeeded()) << Case.Label << ": " << Run.ExitCode << " " << Run.StdOut;
    // zipfile decodes a name as UTF-8 only if the entry's flag says so, and as cp437 otherwise, so
    // finding these exact bytes shows that the flag was set.
    EXPECT_NE(Run.StdOut.find(Utf8Name), FString::npos) << Case.Label;
    ExpectSameTree(Out);
  }
}

TEST_F(ZipInteropTest, OurArchivesExtractHere) {
  for (const FArchiveCase& Case : ArchiveCases) {
    const FString Archive = MakeArchive(Case);
    const FString Out = Dir / (FString("ours-") + Case.Label);
    ASSERT_TRUE(ExtractHere(Archive, Out, Case.Password)) << Case.Label;
    ExpectSameTree(Out);
  }
}

// zip -r also records folders as entries, such as "sub/", which OurArchivesExtractHere never meets
// because UZipper writes files only.
TEST_F(ZipInteropTest, ArchivesOfZipExtractHere) {
  ASSERT_TRUE(HasTool("zip"));
  struct FToolCase {
    const char* Label;
    std::vector<FString> Options;
    const char* Password;
  };
  const FToolCase Cases[] = {
      {"plain", {"-q", "-r", "-6"}, ""},
      {"stored", {"-q", "-r", "-0"}, ""},
      {"encrypted", {"-q", "-r", "-P", "zip pass"}, "zip pass"},
  };
  for (const FToolCase& Case : Cases) {
    const FString Archive = Dir / (FString("zip-") + Case.Label + ".zip");
    std::vector<FString> Args = Case.Options;
    Args.push_back(Archive);
    Args.push_back(".");
    // zip(1) names entries relative to its working folder; run it there.
    const FProcessRunResult Made = RunPython(
        "import os, subprocess, sys\nos.chdir(sys.argv[1])\nsys.exit(subprocess.call(['zip'] + sys.argv[2:]))\n", [&] {
          // The first argument is the folder for os.chdir; zip gets the rest, from sys.argv[2] on.
          // The archive lies beside "in", not inside it, so "." doesn't take in the archive being
          // written.
          std::vector<FString> All{Dir / "in"};
          All.insert(All.end(), Args.begin(), Args.end());
          return All;
        }());
    ASSERT_TRUE(Made.Succeeded()) << Case.Label;
    const FString Out = Dir / (FString("from-zip-") + Case.Label);
    ASSERT_TRUE(ExtractHere(Archive, Out, Case.Password)) << Case.Label;
    ExpectSameTree(Out);
  }
}

TEST_F(ZipInteropTest, ArchivesOf7zExtractHere) {
  ASSERT_TRUE(HasTool("7z"));
  struct FToolCase {
    const char* Label;
    std::vector<FString> Options;
    const char* Password;
  };
  // ZipCrypto is asked for by name because UUnzipper refuses AES entries, as the last test shows.
  // The space in the password needs no quotes, since no shell splits the arguments.
  const FToolCase Cases[] = {
      {"deflated", {"-tzip", "-mx=5"}, ""},
      {"encrypted", {"-tzip", "-mem=ZipCrypto", "-pseven pass"}, "seven pass"},
      {"encrypted-stored", {"-tzip", "-mx=0", "-mem=ZipCrypto", "-pseven pass"}, "seven pass"},
  };
  for (const FToolCase& Case : Cases) {
    const FString Archive = Dir / (FString("7z-") + Case.Label + ".zip");
    std::vector<FString> Args{"a", "-bd", "-y"};
    Args.insert(Args.end(), Case.Options.begin(), Case.Options.end());
    Args.push_back(Archive);
    // 7z expands the * itself and names entries from below "in", so they begin with readme.txt and
    // sub/, as ExpectSameTree needs.
    Args.push_back(Dir / "in/*");
    const FProcessRunResult Made = RunTool("7z", Args);
    ASSERT_TRUE(Made.Succeeded()) << Case.Label << " " << Made.StdOut;
    const FString Out = Dir / (FString("from-7z-") + Case.Label);
    ASSERT_TRUE(ExtractHere(Archive, Out, Case.Password)) << Case.Label;
    ExpectSameTree(Out);
  }
}

TEST_F(ZipInteropTest, AesEntriesOf7zFailWithAReason) {
  ASSERT_TRUE(HasTool("7z"));
  const FString Archive = Dir / "aes.zip";
  ASSERT_TRUE(
      RunTool("7z", {"a", "-bd", "-y", "-tzip", "-mem=AES256", "-ppass", Archive, Dir / "in/readme.txt"}).Succeeded());
  UUnzipper* Unzipper = UUnzipper::CreateUnzipper();
  bool bDone = false;
  // Starts as true so that only a reported failure can make it false. ExtractHere doesn't fit here
  // because it expects success.
  bool bOk = true;
  Unzipper->OnFilesUnzippedNative.AddLambda([&](bool bSuccess, int64) {
    bDone = true;
    bOk = bSuccess;
  });
  Unzipper->SetArchive(Archive);
  Unzipper->UnzipAllAsync(Dir / "aes", "pass", false);
  ASSERT_TRUE(PumpUntil([&] { return bDone; }));
  EXPECT_FALSE(bOk);
  // The password is the right one, so the reason has to name the unsupported encryption and not a
  // wrong password.
  EXPECT_NE(Unzipper->GetLastError().find("not supported"), FString::npos) << Unzipper->GetLastError();
  Unzipper->MarkAsGarbage();
}

}  // namespace
