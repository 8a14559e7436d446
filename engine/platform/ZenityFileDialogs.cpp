/*
 * Shows file dialogs by running zenity and turning its exit status and output into a selection.
 * BuildArguments makes the argument vector for the blocking and the polled form alike. Run waits
 * for the program, while BeginOpenFile returns a pending dialog that owns the child and is polled
 * until it ends. Both paths finish in AnswerOf, so they judge a choice or a cancel by the same
 * rules.
 */
#include "engine/platform/ZenityFileDialogs.h"

#include "engine/platform/ChildProcess.h"
#include "engine/platform/PlatformProcess.h"

namespace {

// Passed to zenity as --separator and used again to split its output, so both sides must use the
// same character.
constexpr char MultipleSeparator = '\n';

// False for bytes outside ASCII, so the bytes of a UTF-8 letter pass through ToZenityPatterns
// unchanged.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Splits at ";", trims each piece and drops the empty ones, then joins what is left with spaces. "
// *.a ;; *.b1" becomes "*.[aA] *.[bB]1": the digit has no case and is copied as it is. The result
// is empty when no wildcard remains, which callers take as "leave this filter out".
FString FZenityFileDialogs::ToZenityPatterns(std::string_view pattern) {
  std::vector<FString> out;
  for (const FString& piece : kelvo::str::Split(pattern, ';', /*cullEmpty=*/true)) {
    const std::string_view wildcard = kelvo::str::TrimStartAndEnd(piece);
    if (wildcard.empty()) continue;
    // As a glob, "*.*" needs a dot in the name and would hide a file such as "README".
    if (wildcard == "*.*") {
      out.emplace_back("*");
      continue;
    }
    FString converted;
    for (const char c : wildcard) {
      if (IsAsciiLetter(c)) {
        converted += '[';
        converted += kelvo::str::ToLowerAscii(c);
        converted += kelvo::str::ToUpperAscii(c);
        converted += ']';
      } else if (c == ' ') {
        converted += '?';  // zenity splits its patterns at spaces
      } else {
        converted += c;
      }
    }
    out.push_back(std::move(converted));
  }
  return kelvo::str::Join(out, " ");
}

std::vector<FString> FZenityFileDialogs::BuildArguments(bool bSave, const FString& title, const FString& defaultPath,
                                                        const FString& defaultFile,
                                                        const std::vector<FFileDialogFilter>& filters, bool bMultiple) {
  std::vector<FString> args{"--file-selection"};
  // Saving wins over bMultiple, so --save and --multiple are not combined.
  if (bSave) {
    args.emplace_back("--save");
    args.emplace_back("--confirm-overwrite");
  } else if (bMultiple) {
    args.emplace_back("--multiple");
    args.emplace_back(FString("--separator=") + MultipleSeparator);
  }
  args.push_back("--title=" + title);

  // A trailing "/" makes zenity open in the folder rather than select it.
  FString start;
  // "/out dir" and "shot 1.png" give "/out dir/shot 1.png". An empty folder gets no "/", which
  // would otherwise turn a bare file name into a path at the root.
  if (!defaultPath.empty()) start = defaultPath.back() == '/' ? defaultPath : defaultPath + "/";
  start += defaultFile;
  if (!start.empty()) args.push_back("--filename=" + start);

  for (const FFileDialogFilter& filter : filters) {
    const FString patterns = ToZenityPatterns(filter.Pattern);
    // AnswerOf repeats this test to find the first filter shown, so the two must skip the same
    // filters.
    if (patterns.empty()) continue;
    // zenity reads "name | patterns"; a "|" of our own cannot occur in the name.
    args.push_back("--file-filter=" + filter.Description + " | " + patterns);
  }
  return args;
}

std::vector<FString> FZenityFileDialogs::ParseOutput(std::string_view output, bool bMultiple) {
  // Removes just the one newline that ends the output. For a single choice the rest is one path,
  // kept whole even if it contains "|".
  if (!output.empty() && output.back() == '\n') output.remove_suffix(1);
  if (!bMultiple) return output.empty() ? std::vector<FString>{} : std::vector<FString>{FString(output)};
  return kelvo::str::Split(output, MultipleSeparator, /*cullEmpty=*/true);
}

std::optional<FFileDialogSelection> FZenityFileDialogs::AnswerOf(int32 exitCode, bool bOutputTruncated,
                                                                 std::string_view output, bool bMultiple,
                                                                 const std::vector<FFileDialogFilter>& filters) {
  // Exit status 1 is "cancelled"; a cut-off list of paths is no answer.
  if (exitCode != 0 || bOutputTruncated) return std::nullopt;
  std::vector<FString> paths = ParseOutput(output, bMultiple);
  // Exit status 0 with nothing printed counts as a cancel too, so a selection holds at least one
  // path.
  if (paths.empty()) return std::nullopt;
  // zenity starts on the first filter it was given, and does not tell whether the user changed it.
  int32 shown = -1;
  // The index counts in the caller's list, skipped filters included: with patterns ";" and "*.glb"
  // it is 1. It stays -1 when no filter was passed on to zenity.
  for (std::size_t i = 0; i < filters.size() && shown < 0; ++i)
    if (!ToZenityPatterns(filters[i].Pattern).empty()) shown = int32(i);
  return FFileDialogSelection{std::move(paths), shown};
}

std::optional<FFileDialogSelection> FZenityFileDialogs::Run(const std::vector<FString>& args, bool bMultiple,
                                                            const std::vector<FFileDialogFilter>& filters) const {
  // Modal: no time-out, the user closes it.
  const FProcessRunResult result = FPlatformProcess::Run(Program, args);
  // In both cases there is no exit status to judge, so the caller sees a cancel.
  if (!result.bStarted || result.bTimedOut) return std::nullopt;
  return AnswerOf(result.ExitCode, result.bOutputTruncated, result.StdOut, bMultiple, filters);
}

namespace {

// zenity running as a child of ours; dropping this ends and reaps it.
class FZenityPendingDialog final : public IPendingFileDialog {
 public:
  // Keeps its own copy of the filters, since the caller's list may be gone by the time the user
  // answers.
  FZenityPendingDialog(std::unique_ptr<FChildProcess> InChild, bool bInMultiple,
                       std::vector<FFileDialogFilter> InFilters)
      : Child(std::move(InChild)), bMultiple(bInMultiple), Filters(std::move(InFilters)) {}

  // False while zenity runs. The first call that finds it ended works out the answer and drops the
  // child; later calls return true at once and leave the answer alone.
  bool Poll() override {
    if (!Child) return true;
    if (!Child->Poll()) return false;
    // Has to come before the reset below, because the exit status and the output are read from the
    // child.
    Answer = FZenityFileDialogs::AnswerOf(Child->GetExitCode(), Child->IsOutputTruncated(), Child->GetOutput(),
                                          bMultiple, Filters);
    Child.reset();
    return true;
  }
  const std::optional<FFileDialogSelection>& GetAnswer() const override { return Answer; }

 private:
  // Null once the answer has been taken, which is how Poll knows it is done.
  std::unique_ptr<FChildProcess> Child;
  bool bMultiple = false;
  std::vector<FFileDialogFilter> Filters;
  // Empty both while the dialog is open and after a cancel; only Poll tells the two apart.
  std::optional<FFileDialogSelection> Answer;
};

}  // namespace

std::unique_ptr<IPendingFileDialog> FZenityFileDialogs::BeginOpenFile(const FString& title, const FString& defaultPath,
                                                                      const FString& defaultFile,
                                                                      const std::vector<FFileDialogFilter>& filters,
                                                                      bool bMultiple) {
  std::unique_ptr<FChildProcess> child =
      FChildProcess::Start(Program, BuildArguments(false, title, defaultPath, defaultFile, filters, bMultiple));
  // Not started: cancelled at once, as the blocking form answers.
  if (!child) return std::make_unique<FAnsweredFileDialog>(std::nullopt);
  return std::make_unique<FZenityPendingDialog>(std::move(child), bMultiple, filters);
}

std::optional<FFileDialogSelection> FZenityFileDialogs::OpenFile(const FString& title, const FString& defaultPath,
                                                                 const FString& defaultFile,
                                                                 const std::vector<FFileDialogFilter>& filters,
                                                                 bool bMultiple) {
  return Run(BuildArguments(false, title, defaultPath, defaultFile, filters, bMultiple), bMultiple, filters);
}

std::optional<FFileDialogSelection> FZenityFileDialogs::SaveFile(const FString& title, const FString& defaultPath,
                                                                 const FString& defaultFile,
                                                                 const std::vector<FFileDialogFilter>& filters) {
  // The last false keeps the whole output as one path, matching the arguments, which ask for no
  // separator.
  return Run(BuildArguments(true, title, defaultPath, defaultFile, filters, false), false, filters);
}
