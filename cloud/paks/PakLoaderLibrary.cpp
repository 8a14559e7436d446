#include "cloud/paks/PakLoaderLibrary.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

KELVO_IMPLEMENT_CLASS(UPakLoaderLibrary, "PakLoaderLibrary", "/Script/PakLoader")

namespace {

struct FDigestContextFree {
  void operator()(EVP_MD_CTX* Context) const noexcept { EVP_MD_CTX_free(Context); }
};
struct FFileClose {
  void operator()(std::FILE* File) const noexcept { std::fclose(File); }
};

}  // namespace

void UPakLoaderLibrary::RegisterFunctions(UClass& Class) {
  Class.AddFunction<FString(UObject*, FString)>("SHA1SUM",
                                                [](UObject*, FString Filename) { return SHA1SUM(std::move(Filename)); });
}

FString UPakLoaderLibrary::SHA1SUM(FString Filename) {
  // Streamed, so a pack of any size is summed without holding it in memory.
  std::unique_ptr<std::FILE, FFileClose> File(std::fopen(Filename.c_str(), "rb"));
  if (!File) return {};
  std::unique_ptr<EVP_MD_CTX, FDigestContextFree> Context(EVP_MD_CTX_new());
  if (!Context || EVP_DigestInit_ex(Context.get(), EVP_sha1(), nullptr) != 1) return {};
  std::vector<unsigned char> Buffer(std::size_t(1) << 16);
  for (;;) {
    const std::size_t Got = std::fread(Buffer.data(), 1, Buffer.size(), File.get());
    if (Got > 0 && EVP_DigestUpdate(Context.get(), Buffer.data(), Got) != 1) return {};
    if (Got < Buffer.size()) {
      if (std::ferror(File.get())) return {};
      break;
    }
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> Digest{};
  unsigned int Length = 0;
  if (EVP_DigestFinal_ex(Context.get(), Digest.data(), &Length) != 1) return {};
  static const char Hex[] = "0123456789ABCDEF";
  FString Text;
  for (unsigned int i = 0; i < Length; ++i) {
    Text += Hex[Digest[i] >> 4];
    Text += Hex[Digest[i] & 0x0F];
  }
  return Text;
}
