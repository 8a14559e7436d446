// Every handler our own code binds by name resolves to a function its class
// registers: the delegate handlers of AddDynamic and the latent callbacks of
// the S3 calls. A name that does not resolve fails here instead of leaving a
// completion that never arrives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "content/KelvoContent.h"
#include "engine/object/Object.h"

namespace {

namespace fs = std::filesystem;

// Treats the tree's C++ sources as plain text, matched line by line without parsing, then asks the
// class registry about what it found. One pass over the files collects the bindings, each with the
// class whose code surrounds it, and the registered path of each implemented class. Lookups wait
// until that pass is over, because a class may be bound in one file and implemented in a file read
// later. The matching helpers keep no state and answer with an empty value when nothing matches;
// the class a line belongs to is carried from line to line by the test itself.
struct FBinding {
  FString File;
  int Line = 0;
  FString CppClass;
  FString Name;
  bool bLatent = false;
};

// The application's folders; tests and their support bind test classes the
// content does not register.
const char* const Folders[] = {"app",        "content", "model",   "render", "cloud",
                               "lookdev_ui", "session", "desktop", "engine"};

// Compares whole path components, so "content/tests/X.cpp" is a test source while
// "content/latests/X.cpp" is not.
bool IsTestSource(const fs::path& Path) {
  for (const auto& Part : Path)
    if (Part == "tests" || Part == "testing") return true;
  return false;
}

std::vector<fs::path> Sources(const fs::path& Root) {
  std::vector<fs::path> Out;
  for (const char* Folder : Folders)
    for (const auto& Entry : fs::recursive_directory_iterator(Root / Folder)) {
      const fs::path& Path = Entry.path();
      // The test-folder check sees the path relative to Root; with the absolute path, a checkout
      // below a directory named "tests" would lose all its files.
      if (Entry.is_regular_file() && (Path.extension() == ".cpp" || Path.extension() == ".h") &&
          !IsTestSource(fs::relative(Path, Root)))
        Out.push_back(Path);
    }
  return Out;
}

std::string ReadText(const fs::path& Path) {
  std::ifstream In(Path);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// isalnum is undefined for negative values, which a plain char can hold for the bytes of non-ASCII
// text, hence the cast.
bool IsIdentifierChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

// The identifier that starts at From, or "".
std::string IdentifierAt(const std::string& Line, std::size_t From) {
  // From may equal Line.size(): the loop does not run and substr gives "". A larger From would
  // make substr throw, so callers pass positions inside the line or just at its end.
  std::size_t End = From;
  while (End < Line.size() && IsIdentifierChar(Line[End])) ++End;
  return Line.substr(From, End - From);
}

bool IsObjectClassName(const std::string& Name) {
  // Needs a capital after the prefix: "UFoo" and "ABP_KelvoPC" pass, "Util" and "U" do not.
  return Name.size() > 1 && (Name[0] == 'U' || Name[0] == 'A') && std::isupper(static_cast<unsigned char>(Name[1]));
}

// The class whose member a line begins, if it does: a class head
// ("class UFoo : ..." or "class UFoo {") or an out-of-line definition
// ("void UFoo::Bar(...").
std::string ClassBegunBy(const std::string& Line) {
  // Only lines that start in the first column can open a class. The indented lines of a body
  // therefore leave the current class alone, as do preprocessor lines and comments.
  if (Line.empty() || std::isspace(static_cast<unsigned char>(Line[0])) || Line[0] == '#' || Line[0] == '/') return {};
  if (Line.rfind("class ", 0) == 0) {
    const std::string Name = IdentifierAt(Line, 6);
    // A head counts only if ':', '{' or "final" follows the name. A forward declaration such as
    // "class UFoo;" must not become the current class.
    const std::size_t After = Line.find_first_not_of(' ', 6 + Name.size());
    if (IsObjectClassName(Name) && After != std::string::npos &&
        (Line[After] == ':' || Line[After] == '{' || Line.compare(After, 5, "final") == 0))
      return Name;
    return {};
  }
  // Tries each "::" in turn, since the first one need not be the definition's. In "UFoo::FItem
  // UFoo::Get(" the first is followed by "FItem" and a space, not by '(', so the second one
  // decides.
  for (std::size_t Colons = Line.find("::"); Colons != std::string::npos; Colons = Line.find("::", Colons + 2)) {
    std::size_t Start = Colons;
    while (Start > 0 && IsIdentifierChar(Line[Start - 1])) --Start;
    const std::string Name = Line.substr(Start, Colons - Start);
    std::size_t Member = Colons + 2;
    // Steps over '~' so that "UFoo::~UFoo(" is recognised as a definition too.
    if (Member < Line.size() && Line[Member] == '~') ++Member;
    const std::string Function = IdentifierAt(Line, Member);
    if (IsObjectClassName(Name) && !Function.empty() && Line.compare(Member + Function.size(), 1, "(") == 0)
      return Name;
  }
  return {};
}

// The quoted name right at From ("Name"), or "".
std::string QuotedAt(const std::string& Line, std::size_t From) {
  if (From >= Line.size() || Line[From] != '"') return {};
  const std::string Name = IdentifierAt(Line, From + 1);
  // The closing quote must follow the identifier directly; "Two Words" yields "" because the
  // identifier ends at the space. The compared position is at most the line's length, so compare
  // does not throw.
  return Line.compare(From + 1 + Name.size(), 1, "\"") == 0 ? Name : std::string();
}

// The name a file gives a constant: `constexpr const char* Constant = "Name";`.
std::string ConstantIn(const std::string& Text, const std::string& Constant) {
  // The spacing has to match exactly, and only the first definition in the text is considered.
  const std::string Definition = "const char* " + Constant + " = ";
  const std::size_t At = Text.find(Definition);
  return At == std::string::npos ? std::string() : QuotedAt(Text, At + Definition.size());
}

// Names a line binds to `this`: delegate handlers, by a literal or by a
// constant of the file, and latent callbacks.
std::vector<std::pair<std::string, bool>> NamesBoundIn(const std::string& Line, const std::string& FileText) {
  std::vector<std::pair<std::string, bool>> Out;
  for (const char* Call : {"AddDynamic(this, ", "AddUniqueDynamic(this, ", "BindUFunction(this, "})
    for (std::size_t At = Line.find(Call); At != std::string::npos; At = Line.find(Call, At + 1)) {
      const std::size_t Argument = At + std::strlen(Call);
      std::string Name = QuotedAt(Line, Argument);
      // Reached with an empty Name when the argument is not a literal. It is then taken for a
      // constant only if ')' follows at once, so an expression such as "Names[0])" is passed over.
      if (const std::string Constant = IdentifierAt(Line, Argument);
          Name.empty() && !Constant.empty() && Line.compare(Argument + Constant.size(), 1, ")") == 0)
        Name = ConstantIn(FileText, Constant);
      if (!Name.empty()) Out.emplace_back(Name, false);
    }
  for (const char* Call : {"ForCallback(", "FLatentActionInfo("})
    for (std::size_t At = Line.find(Call); At != std::string::npos; At = Line.find(Call, At + 1)) {
      const std::size_t Quote = Line.find('"', At);
      const std::size_t Close = Line.find(')', At);
      // Skips a call whose parenthesis closes before any quote; that quote belongs to something
      // later on the line.
      if (Quote == std::string::npos || Close < Quote) continue;
      const std::string Name = QuotedAt(Line, Quote);
      // Quote + Name.size() + 2 is the position just past the closing quote: for "Done" opening at
      // 20 that is 26. Requiring ", this)" there leaves out callbacks aimed at another object.
      if (!Name.empty() && Line.compare(Quote + Name.size() + 2, 7, ", this)") == 0) Out.emplace_back(Name, true);
    }
  return Out;
}

// KELVO_IMPLEMENT_CLASS(UFoo, "Foo", "/Script/KELVO") -> {"UFoo", "/Script/KELVO.Foo"}
std::optional<std::pair<std::string, std::string>> ImplementedClassIn(const std::string& Line) {
  const std::string Macro = "KELVO_IMPLEMENT_CLASS(";
  const std::size_t At = Line.find(Macro);
  // The macro has to start the line, which keeps out mentions of it in comments and its own
  // #define.
  if (At == std::string::npos || At != 0) return std::nullopt;
  const std::string Name = IdentifierAt(Line, Macro.size());
  std::vector<std::string> Quoted;
  // Takes the first two quoted strings of the line, name and then package. With fewer than two on
  // that line there is no result, so the macro call has to stand on one line.
  for (std::size_t Open = Line.find('"'); Open != std::string::npos && Quoted.size() < 2;) {
    const std::size_t Close = Line.find('"', Open + 1);
    if (Close == std::string::npos) break;
    Quoted.push_back(Line.substr(Open + 1, Close - Open - 1));
    Open = Line.find('"', Close + 1);
  }
  if (Name.empty() || Quoted.size() < 2) return std::nullopt;
  // The order is turned round here: the macro gives the name first, the path puts the package
  // first.
  return std::make_pair(Name, Quoted[1] + "." + Quoted[0]);
}

TEST(BoundNamesTest, EveryNameBoundInTheTreeResolves) {
  // The registry is queried at the end of this test, so the content's classes have to be
  // registered by then.
  kelvo::content::RegisterContent();
  // KELVO_TEST_DATA_DIR is content/tests/data, which need not exist.
  const fs::path Root = fs::path(KELVO_TEST_DATA_DIR).parent_path().parent_path().parent_path();
  std::map<FString, FString> PathOfCppClass;  // "UFoo" -> "/Script/KELVO.Foo"
  std::vector<FBinding> Found;
  for (const fs::path& Path : Sources(Root)) {
    const std::string Text = ReadText(Path);
    std::istringstream Lines(Text);
    std::string Line;
    // Begins empty for each file; a binding ahead of any class is then reported as such instead of
    // being credited to the last class of the previous file.
    std::string Current;
    for (int Number = 1; std::getline(Lines, Line); ++Number) {
      // This and the class match run before the comment check below; both demand a match in the
      // first column, so comment lines cannot trigger them.
      if (const auto Implemented = ImplementedClassIn(Line)) PathOfCppClass[Implemented->first] = Implemented->second;
      if (std::string Begun = ClassBegunBy(Line); !Begun.empty()) Current = Begun;
      const std::size_t First = Line.find_first_not_of(" \t");
      if (First == std::string::npos || Line.compare(First, 2, "//") == 0) continue;  // comments show examples
      // The whole file's text goes along because a bound constant may be defined on any other line
      // of it.
      for (const auto& [Name, bLatent] : NamesBoundIn(Line, Text))
        Found.push_back({fs::relative(Path, Root).string(), Number, Current, Name, bLatent});
    }
  }
  ASSERT_FALSE(Found.empty()) << "the scan found no binding at all: its patterns no longer match the code";

  for (const FBinding& Binding : Found) {
    SCOPED_TRACE(Binding.File + ":" + std::to_string(Binding.Line) + " binds " + Binding.Name);
    if (Binding.CppClass.empty()) {
      ADD_FAILURE() << "no class found around the binding";
      continue;
    }
    const auto Path = PathOfCppClass.find(Binding.CppClass);
    if (Path == PathOfCppClass.end()) {
      ADD_FAILURE() << Binding.CppClass << " is not a registered class";
      continue;
    }
    // A path read from the sources can still be unknown here: the scan covers every listed folder,
    // whether or not its code is linked into this test.
    const UClass* Class = FClassRegistry::Get().FindByPath(Path->second);
    if (!Class) {
      ADD_FAILURE() << Path->second << " is not linked into the content";
      continue;
    }
    EXPECT_TRUE(Class->HasFunctionNamed(FName(Binding.Name))) << Binding.CppClass << " registers no " << Binding.Name;
    if (Binding.bLatent) {
      // Looking the function up by signature catches what the name check cannot: a function of the
      // right name that takes arguments. The UObject* is the object it is called on.
      EXPECT_NE(Class->FindFunction<void(UObject*)>(FName(Binding.Name)), nullptr)
          << "a latent callback takes no arguments";
    }
  }
}

}  // namespace
