/*
 * Keeps a registry of named console variables and commands, and runs the lines a user types
 * against it. Registration builds an object and hands it to Add, which stores it or returns the
 * one that already holds the name. A typed line is split into a name and the rest, looked up
 * through Find, then run as a command or used to show or set a variable. The manager's mutex is
 * held for the map access and released before a command or change callback runs, so those may call
 * back into the manager.
 */
#include "engine/core/ConsoleManager.h"

#include <charconv>
#include <type_traits>

#include "engine/core/Log.h"

namespace {

// The ranks are ordered numbers in the top byte, so two results can be compared directly with <.
uint32 SetByOf(uint32 flags) { return flags & ECVF_SetByMask; }

FString FormatFloat(float value) {
  // With six digits the longest results look like "-1.17549e-38", so to_chars can't run out of
  // room and its error code needs no check.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);  // "%g" without locale
  return FString(buf, r.ptr);
}

}  // namespace

// Ids come from a counter that just grows, so the id of a removed callback isn't handed out again.
uint64 IConsoleVariable::AddOnChanged(FOnChanged Callback) {
  const uint64 Id = NextOnChangedId++;
  OnChanged.emplace_back(Id, std::move(Callback));
  return Id;
}

// An id that is unknown or already removed matches nothing and leaves the list as it was.
void IConsoleVariable::RemoveOnChanged(uint64 Id) {
  std::erase_if(OnChanged, [Id](const auto& Entry) { return Entry.first == Id; });
}

// The list as it stood at the start decides who is called. A callback added during the round waits
// for the next change, and one removed by an earlier callback still runs this time. A callback
// that calls Set starts a nested round before this one goes on.
void IConsoleVariable::BroadcastChanged() {
  // A copy, so that a callback may remove itself.
  const auto Callbacks = OnChanged;
  for (const auto& Entry : Callbacks) Entry.second(this);
}

namespace {

// One body serves int32, float and FString; if constexpr picks the conversion between the stored
// type and the one asked for. The using-declaration keeps the int32 and float overloads of Set
// visible, which the override below would otherwise hide.
template <class T>
class TConsoleVariable final : public IConsoleVariable {
 public:
  using IConsoleVariable::Set;

  // Setter bits in the caller's flags are dropped, so a new variable starts at the lowest rank and
  // accepts the first Set from anyone. Other bits, such as ECVF_ReadOnly, are kept.
  TConsoleVariable(FString name, T value, FString help, uint32 flags)
      : Name(std::move(name)),
        Value(std::move(value)),
        Help(std::move(help)),
        Flags((flags & ~uint32(ECVF_SetByMask)) | ECVF_SetByConstructor) {}

  const FString& GetHelp() const override { return Help; }
  EConsoleVariableFlags GetFlags() const override { return static_cast<EConsoleVariableFlags>(Flags); }

  // A float is cut towards zero: 2.9 gives 2 and 0.5 gives 0, so GetBool is false for 0.5.
  int32 GetInt() const override {
    if constexpr (std::is_same_v<T, int32>)
      return Value;
    else if constexpr (std::is_same_v<T, float>)
      return static_cast<int32>(Value);
    else
      return kelvo::str::ToInt32(Value);
  }
  // An int32 beyond 24 bits is rounded to the nearest float: 16777217 reads as 16777216.
  float GetFloat() const override {
    if constexpr (std::is_same_v<T, FString>)
      return static_cast<float>(kelvo::str::ToDouble(Value));
    else
      return static_cast<float>(Value);
  }
  // A float is shown with six significant digits, so 1234567 reads as "1.23457e+06".
  FString GetString() const override {
    if constexpr (std::is_same_v<T, int32>)
      return kelvo::str::FromInt(Value);
    else if constexpr (std::is_same_v<T, float>)
      return FormatFloat(Value);
    else
      return Value;
  }

  // The int32 and float overloads end up here as text, so the rank check, the conversion and the
  // broadcast exist once. ECVF_ReadOnly isn't looked at: it binds console input, not code.
  void Set(const char* text, EConsoleVariableFlags setBy) override {
    const uint32 newSetBy = SetByOf(setBy);
    // An equal rank passes, so the later of two setters with the same rank wins. After a console
    // entry (0x09000000), a Set from code (0x08000000) stops here, with value and callbacks
    // untouched.
    if (newSetBy < SetByOf(Flags)) {
      KELVO_LOG(LogConsoleManager, Log, "Setting '%s' by %s was ignored: it was set by %s, which ranks higher",
                Name.c_str(), GetConsoleVariableSetByName(static_cast<EConsoleVariableFlags>(newSetBy)),
                GetConsoleVariableSetByName(GetSetBy()));
      return;
    }
    // Null counts as empty text; a string_view can't be built from a null pointer.
    const std::string_view value = text ? text : "";
    if constexpr (std::is_same_v<T, int32>)
      Value = kelvo::str::ToInt32(value);
    else if constexpr (std::is_same_v<T, float>)
      Value = static_cast<float>(kelvo::str::ToDouble(value));
    else
      Value = FString(value);
    // The rank is stored before the broadcast, so callbacks see the new value together with its
    // setter. They run even if the new value equals the old one.
    Flags = (Flags & ~uint32(ECVF_SetByMask)) | newSetBy;
    BroadcastChanged();
  }

 private:
  FString Name;
  T Value;
  FString Help;
  uint32 Flags;
};

class FConsoleCommand final : public IConsoleCommand {
 public:
  FConsoleCommand(FString help, FConsoleCommandWithArgsDelegate command, uint32 flags)
      : Help(std::move(help)), Command(std::move(command)), Flags(flags) {}
  const FString& GetHelp() const override { return Help; }
  EConsoleVariableFlags GetFlags() const override { return static_cast<EConsoleVariableFlags>(Flags); }
  // An empty delegate makes the command do nothing; calling an empty std::function would throw.
  void Execute(const std::vector<FString>& args) const override {
    if (Command) Command(args);
  }

 private:
  FString Help;
  FConsoleCommandWithArgsDelegate Command;
  uint32 Flags;
};

// Quotes have no meaning here: a "b c" gives three words, the second starting with a quote and the
// third ending with one.
std::vector<FString> SplitWhitespace(std::string_view text) {
  std::vector<FString> out;
  std::size_t i = 0;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    // Trailing blanks leave start equal to i, and the check keeps them from adding an empty word.
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

}  // namespace

// Masks its argument, so a variable's complete flags may be passed. The result is a string literal
// and needs no freeing.
const char* GetConsoleVariableSetByName(EConsoleVariableFlags setBy) noexcept {
  switch (SetByOf(setBy)) {
    case ECVF_SetByConstructor:
      return "Constructor";
    case ECVF_SetByScalability:
      return "Scalability";
    case ECVF_SetByGameSetting:
      return "GameSetting";
    case ECVF_SetByProjectSetting:
      return "ProjectSetting";
    case ECVF_SetBySystemSettingsIni:
      return "SystemSettingsIni";
    case ECVF_SetByDeviceProfile:
      return "DeviceProfile";
    case ECVF_SetByConsoleVariablesIni:
      return "ConsoleVariablesIni";
    case ECVF_SetByCommandline:
      return "Commandline";
    case ECVF_SetByCode:
      return "Code";
    case ECVF_SetByConsole:
      return "Console";
    default:
      return "Unknown";
  }
}

void IConsoleVariable::Set(int32 value, EConsoleVariableFlags setBy) { Set(kelvo::str::FromInt(value).c_str(), setBy); }

// The value travels as text with six significant digits: 1.2345678f arrives as 1.23457.
void IConsoleVariable::Set(float value, EConsoleVariableFlags setBy) { Set(FormatFloat(value).c_str(), setBy); }

IConsoleManager& IConsoleManager::Get() {
  static IConsoleManager manager;
  return manager;
}

// These calls must work on this object directly; Get() would re-enter the initialisation of its
// own static.
IConsoleManager::IConsoleManager() {
  // The engine's own variables that the application changes. Registered here
  // rather than by static registrants, which the linker may drop.
  RegisterConsoleVariable("t.IdleWhenNotForeground", 0,
                          "Prevents the engine from taking any CPU or GPU time while not the foreground app.");
  RegisterConsoleVariable("ShowFlag.PathTracing", 2,
                          "Allows to override the path tracing show flag: 0 forces it off, 1 forces it on, "
                          "2 (default) leaves it as it is.");
  RegisterConsoleVariable("r.setres", FString("1280x720w"),
                          "Sets the display resolution for the current game view: WIDTHxHEIGHT followed by "
                          "w (windowed), f (fullscreen) or wf (windowed fullscreen).");
}

IConsoleManager::~IConsoleManager() = default;

// The pointer stays good after the lock is released, because the class has no way to remove an
// object.
IConsoleObject* IConsoleManager::Find(const FString& name) const {
  std::lock_guard lock(Mutex);
  const auto* found = Objects.Find(name);
  return found ? found->get() : nullptr;
}

// Lookup and insertion share one lock, so two threads can't both add the same name. Find can't be
// used here, as it would lock the same non-recursive mutex again. On a duplicate, the new object
// is destroyed on return.
IConsoleObject* IConsoleManager::Add(const FString& name, std::unique_ptr<IConsoleObject> object) {
  std::lock_guard lock(Mutex);
  if (const auto* existing = Objects.Find(name)) {
    KELVO_LOG(LogConsoleManager, Warning, "Console object '%s' is already registered", name.c_str());
    return existing->get();
  }
  return Objects.Add(name, std::move(object)).get();
}

IConsoleVariable* IConsoleManager::RegisterConsoleVariable(const FString& name, int32 defaultValue, const FString& help,
                                                           uint32 flags) {
  // Add may return an older object: the cast gives null if that is a command, while an older
  // variable comes back with its own type, value and flags.
  return dynamic_cast<IConsoleVariable*>(
      Add(name, std::make_unique<TConsoleVariable<int32>>(name, defaultValue, help, flags)));
}

IConsoleVariable* IConsoleManager::RegisterConsoleVariable(const FString& name, float defaultValue, const FString& help,
                                                           uint32 flags) {
  return dynamic_cast<IConsoleVariable*>(
      Add(name, std::make_unique<TConsoleVariable<float>>(name, defaultValue, help, flags)));
}

IConsoleVariable* IConsoleManager::RegisterConsoleVariable(const FString& name, const FString& defaultValue,
                                                           const FString& help, uint32 flags) {
  return dynamic_cast<IConsoleVariable*>(
      Add(name, std::make_unique<TConsoleVariable<FString>>(name, defaultValue, help, flags)));
}

IConsoleCommand* IConsoleManager::RegisterConsoleCommand(const FString& name, const FString& help,
                                                         FConsoleCommandWithArgsDelegate command, uint32 flags) {
  return dynamic_cast<IConsoleCommand*>(Add(name, std::make_unique<FConsoleCommand>(help, std::move(command), flags)));
}

IConsoleCommand* IConsoleManager::RegisterConsoleCommand(const FString& name, const FString& help,
                                                         FConsoleCommandDelegate command, uint32 flags) {
  FConsoleCommandWithArgsDelegate withArgs;
  // An empty delegate stays empty instead of being wrapped, so that the check in Execute still
  // catches it.
  if (command) withArgs = [command = std::move(command)](const std::vector<FString>&) { command(); };
  return RegisterConsoleCommand(name, help, std::move(withArgs), flags);
}

IConsoleVariable* IConsoleManager::FindConsoleVariable(const FString& name) const {
  return dynamic_cast<IConsoleVariable*>(Find(name));
}

IConsoleCommand* IConsoleManager::FindConsoleCommand(const FString& name) const {
  return dynamic_cast<IConsoleCommand*>(Find(name));
}

// True means the name was known, not that a value changed: a refused edit of a read-only variable
// also returns true.
bool IConsoleManager::ProcessUserConsoleInput(const FString& input) {
  const std::string_view line = kelvo::str::TrimStartAndEnd(input);
  const std::size_t nameEnd = line.find_first_of(" \t");
  const FString name(line.substr(0, nameEnd));
  // Without a blank, nameEnd is npos, and substr would throw on it.
  const std::string_view rest =
      nameEnd == std::string_view::npos ? std::string_view() : kelvo::str::TrimStartAndEnd(line.substr(nameEnd));
  if (name.empty()) return false;

  IConsoleObject* object = Find(name);
  if (!object) return false;

  // A command gets whatever follows its name, so "?" reaches it as an argument and isn't a request
  // for help.
  if (auto* command = dynamic_cast<IConsoleCommand*>(object)) {
    command->Execute(SplitWhitespace(rest));
    return true;
  }

  auto* variable = dynamic_cast<IConsoleVariable*>(object);
  if (!variable) return false;
  if (rest.empty()) {
    KELVO_LOG(LogConsoleResponse, Display, "%s = \"%s\"      LastSetBy: %s", name.c_str(),
              variable->GetString().c_str(), GetConsoleVariableSetByName(variable->GetSetBy()));
    return true;
  }
  if (rest == "?") {
    KELVO_LOG(LogConsoleResponse, Display, "HELP for '%s':\n%s", name.c_str(), variable->GetHelp().c_str());
    return true;
  }
  if (variable->GetFlags() & ECVF_ReadOnly) {
    KELVO_LOG(LogConsoleResponse, Display, "Error: Unable to edit console variable '%s' (read only)", name.c_str());
    return true;
  }
  std::string_view value = rest;
  // Quotes let a user enter what would otherwise mean something else: a quoted ? sets that
  // character, and "" sets empty text. The size check keeps a lone quote from counting as both
  // ends.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  variable->Set(FString(value).c_str(), ECVF_SetByConsole);
  // Reads the value back, since the variable holds what the text converted to, or what a callback
  // has set since.
  KELVO_LOG(LogConsoleResponse, Display, "%s = \"%s\"", name.c_str(), variable->GetString().c_str());
  return true;
}
