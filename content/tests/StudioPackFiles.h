#pragma once
// The files of a studio pack as the content team publishes it: rows, a level
// and an HDR image under "<Root>/Content/", taken from the base SceneHDR pack.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "content/KelvoContent.h"
#include "engine/core/String.h"

namespace kelvo::content::test {

inline std::string ReadPackSource(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream Bytes;
  Bytes << In.rdbuf();
  return Bytes.str();
}

// Paths inside the pack -> bytes; the pack's own registry file is not among them.
inline std::vector<std::pair<FString, std::string>> StudioPackFiles(const FString& Root, const FString& Id) {
  const FString Base = kelvo::content::GetContentRoot() + "Packs/SceneHDR/Content/";
  return {
      {Root + "/Content/PluginInfo.json",
       R"({"Class": "/Script/KELVO.PluginInfo", "ID": ")" + Id + R"(", "Title": "Downloaded studio", "Company": "",
             "MaterialTable": null, "HDRITable": "/)" +
           Root + R"(/Tables/HDRITable", "SceneTable": "/)" + Root + R"(/Tables/SceneTable"})"},
      {Root + "/Content/Tables/SceneTable.json",
       R"({"Class": "DataTable", "RowStruct": "SceneRow", "Rows": [{"Name": "Studio", "Label": "Downloaded studio",
             "World": "/)" +
           Root + R"(/Maps/Studio"}]})"},
      {Root + "/Content/Tables/HDRITable.json",
       R"({"Class": "DataTable", "RowStruct": "HdrRow", "Rows": [{"Name": "Grey", "Label": "Grey",
             "TextureCube": "/)" +
           Root + R"(/HDRI/Grey", "GeometryType": "Dome", "Intensity": 1.0, "Height": 170.0,
             "Rotation": 0.0}]})"},
      {Root + "/Content/Maps/Studio.json", ReadPackSource(Base + "Maps/HDRScene.json")},
      {Root + "/Content/HDRI/Grey.json", ReadPackSource(Base + "HDRI/Grey.json")},
      {Root + "/Content/HDRI/Grey.hdr", ReadPackSource(Base + "HDRI/Grey.hdr")},
  };
}

}  // namespace kelvo::content::test
