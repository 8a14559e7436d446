/*
 * Turns a try at opening a model into one line of text. Checks on the path alone come first and
 * need no import; the subject is consulted only when they find nothing wrong.
 */
#include "content/ui/ModelOpenStatus.h"

#include <filesystem>

#include "engine/core/Paths.h"
#include "model/SubjectActor.h"
#include "model/importer/Importer.h"

namespace kelvo::content {

FString WhyModelCannotOpen(const FString& FileName) {
  // The error_code overload reports failure instead of throwing. A path whose status cannot be
  // read at all also ends up as "it does not exist".
  std::error_code Error;
  const std::filesystem::file_status Status = std::filesystem::status(FileName, Error);
  if (!std::filesystem::exists(Status)) return "it does not exist";
  if (std::filesystem::is_directory(Status)) return "it is a folder";
  if (!std::filesystem::is_regular_file(Status)) return "it is not a regular file";
  const FString Extension = FPaths::GetExtension(FileName);
  if (!UImporter::FindImporterClass(Extension)) return "no importer reads \"" + Extension + "\" files";
  return FString();
}

FString DescribeModelOpen(const ASubjectActor& Subject, const FString& FileName) {
  const FString Name = FPaths::GetCleanFilename(FileName);
  FString Why = WhyModelCannotOpen(FileName);
  // A file that is there can still be unreadable or hold nothing to show: the subject stays empty.
  if (Why.empty() && !Subject.HasMeshSections()) Why = "it could not be read, or it holds nothing to show";
  return Why.empty() ? "Opened " + Name : "Could not open " + Name + ": " + Why;
}

}  // namespace kelvo::content
