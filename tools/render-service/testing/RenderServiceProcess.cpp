/*
 * Writes the key file that a render service process needs before it starts, and sends later
 * changes of its state as control requests, where a null reply means failure.
 */
#include "tools/render-service/testing/RenderServiceProcess.h"

#include <fstream>

#include <sys/stat.h>

namespace kelvo::test {

FRenderServiceProcess::FRenderServiceProcess(const std::string& ServiceKey)
    : Process(KELVO_RENDER_SERVICE_BINARY, "kelvo-render-service", [&ServiceKey](const std::filesystem::path& Folder) {
        const std::filesystem::path KeyFile = Folder / "service-key";
        // The temporary stream closes with this statement, so the file is complete before the
        // process starts.
        std::ofstream(KeyFile) << ServiceKey << "\n";
        ::chmod(KeyFile.c_str(), 0600);
        return std::vector<std::string>{"--service-key-file", KeyFile.string()};
      }) {}

bool FRenderServiceProcess::Expect(const std::string& ZipFile) const {
  // An empty name becomes JSON null, not an empty string.
  const nlohmann::json File = ZipFile.empty() ? nlohmann::json() : nlohmann::json(ZipFile);
  return !Process.Control("POST", "/_control/expect", {{"file", File}}).is_null();
}

bool FRenderServiceProcess::SetLink(const std::string& Template) const {
  return !Process.Control("POST", "/_control/link", {{"url", Template}}).is_null();
}

}  // namespace kelvo::test
