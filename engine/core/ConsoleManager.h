/*
 * Lets code define named settings and commands that can be found, changed or run by name while the
 * program runs. Objects belong to the single IConsoleManager; callers hold plain pointers, often
 * inside the static wrapper classes at the end. Reads through such a pointer need no lookup or
 * lock of the manager. Writes pass through Set, and the accepted ones reach the callbacks.
 * Variables and commands share one set of names, and asking for one kind under a name held by the
 * other gives null.
 */
#pragma once
// Console variables and commands. Names compare ignoring case. Each variable
// remembers who set it last; a Set from a lower priority than that is ignored.

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/String.h"

// Option flags and the last setter share the 32 bits. Setters are consecutive numbers, not single
// bits: ProjectSetting (3) contains the bits of Scalability (1) and GameSetting (2). Compare them
// after masking instead of testing them with &.
enum EConsoleVariableFlags : uint32 {
  ECVF_Default = 0,
  ECVF_ReadOnly = 1u << 2,  // the console may not change it

  // Who set the value, lowest priority first.
  ECVF_SetByConstructor = 0x00000000,
  ECVF_SetByScalability = 0x01000000,
  ECVF_SetByGameSetting = 0x02000000,
  ECVF_SetByProjectSetting = 0x03000000,
  ECVF_SetBySystemSettingsIni = 0x04000000,
  ECVF_SetByDeviceProfile = 0x05000000,
  ECVF_SetByConsoleVariablesIni = 0x06000000,
  ECVF_SetByCommandline = 0x07000000,
  // The default for Set. It outranks the ini files and the command line, so once code has set a
  // variable, their later values are ignored.
  ECVF_SetByCode = 0x08000000,
  // The highest rank listed, so after a console entry a Set with any other listed rank is ignored.
  ECVF_SetByConsole = 0x09000000,
  // Takes the whole top byte; a new option flag has to stay below bit 24, or it would count as
  // part of the rank.
  ECVF_SetByMask = 0xff000000,
};

const char* GetConsoleVariableSetByName(EConsoleVariableFlags setBy) noexcept;

// A common base, so that one map can hold both kinds; dynamic_cast tells them apart again.
class IConsoleObject {
 public:
  // Must be virtual, because the manager deletes objects through a pointer to this class.
  virtual ~IConsoleObject() = default;
  virtual const FString& GetHelp() const = 0;
  virtual EConsoleVariableFlags GetFlags() const = 0;
};

// Splits the work with the derived class, which holds the value and the flags, checks the rank and
// calls BroadcastChanged after an accepted Set. This class keeps the callbacks.
class IConsoleVariable : public IConsoleObject {
 public:
  virtual int32 GetInt() const = 0;
  virtual float GetFloat() const = 0;
  virtual FString GetString() const = 0;
  bool GetBool() const { return GetInt() != 0; }
  // Ignored when `setBy` ranks below the last setter's priority.
  virtual void Set(const char* value, EConsoleVariableFlags setBy = ECVF_SetByCode) = 0;
  void Set(int32 value, EConsoleVariableFlags setBy = ECVF_SetByCode);
  // A double fits this and the int32 overload equally well and won't compile, so write 1.5f rather
  // than 1.5.
  void Set(float value, EConsoleVariableFlags setBy = ECVF_SetByCode);
  EConsoleVariableFlags GetSetBy() const { return static_cast<EConsoleVariableFlags>(GetFlags() & ECVF_SetByMask); }

  // Called after every accepted Set, with the variable; the id removes it again.
  using FOnChanged = std::function<void(IConsoleVariable*)>;
  uint64 AddOnChanged(FOnChanged Callback);
  void RemoveOnChanged(uint64 Id);

 protected:
  void BroadcastChanged();

 private:
  // Callbacks run in the order they were added; removing one keeps the order of the rest.
  std::vector<std::pair<uint64, FOnChanged>> OnChanged;
  // Starts at 1, which leaves 0 free for callers to mean "no callback".
  uint64 NextOnChangedId = 1;
};

class IConsoleCommand : public IConsoleObject {
 public:
  // `args` holds the words after the command's name, without the name itself.
  virtual void Execute(const std::vector<FString>& args) const = 0;
};

using FConsoleCommandWithArgsDelegate = std::function<void(const std::vector<FString>& args)>;
using FConsoleCommandDelegate = std::function<void()>;

// Owns the registered objects for as long as it lives. There is no way to unregister, so callers
// may keep the pointers it returns.
class IConsoleManager {
 public:
  // Made on first use, so registrations during static initialisation are safe.
  static IConsoleManager& Get();

  IConsoleManager(const IConsoleManager&) = delete;
  IConsoleManager& operator=(const IConsoleManager&) = delete;

  // A name that is already taken returns the existing object (and logs a warning).
  IConsoleVariable* RegisterConsoleVariable(const FString& name, int32 defaultValue, const FString& help,
                                            uint32 flags = ECVF_Default);
  IConsoleVariable* RegisterConsoleVariable(const FString& name, float defaultValue, const FString& help,
                                            uint32 flags = ECVF_Default);
  IConsoleVariable* RegisterConsoleVariable(const FString& name, const FString& defaultValue, const FString& help,
                                            uint32 flags = ECVF_Default);
  // Takes string literals, and turns a null default into an empty string.
  IConsoleVariable* RegisterConsoleVariable(const FString& name, const char* defaultValue, const FString& help,
                                            uint32 flags = ECVF_Default) {
    return RegisterConsoleVariable(name, FString(defaultValue ? defaultValue : ""), help, flags);
  }
  IConsoleCommand* RegisterConsoleCommand(const FString& name, const FString& help,
                                          FConsoleCommandWithArgsDelegate command, uint32 flags = ECVF_Default);
  // A lambda picks its overload by its parameters: one without any lands here, one taking the
  // words lands above. One that can be called both ways is ambiguous.
  IConsoleCommand* RegisterConsoleCommand(const FString& name, const FString& help, FConsoleCommandDelegate command,
                                          uint32 flags = ECVF_Default);

  IConsoleVariable* FindConsoleVariable(const FString& name) const;
  IConsoleCommand* FindConsoleCommand(const FString& name) const;

  // "Name" prints a variable's value, "Name value" sets it (priority Console),
  // "Name ?" prints its help, "Command args..." runs a command. False when the
  // first word names nothing.
  bool ProcessUserConsoleInput(const FString& input);

 private:
  IConsoleManager();
  ~IConsoleManager();

  IConsoleObject* Find(const FString& name) const;
  IConsoleObject* Add(const FString& name, std::unique_ptr<IConsoleObject> object);

  // Mutable so that the const Find can lock it.
  mutable std::mutex Mutex;
  // Holding the objects by pointer keeps their addresses fixed when the map moves its entries.
  TMap<FString, std::unique_ptr<IConsoleObject>> Objects;
};

// Registers a variable while static data is initialised.
class FAutoConsoleVariable {
 public:
  FAutoConsoleVariable(const FString& name, int32 defaultValue, const FString& help, uint32 flags = ECVF_Default)
      : Variable(IConsoleManager::Get().RegisterConsoleVariable(name, defaultValue, help, flags)) {}
  FAutoConsoleVariable(const FString& name, float defaultValue, const FString& help, uint32 flags = ECVF_Default)
      : Variable(IConsoleManager::Get().RegisterConsoleVariable(name, defaultValue, help, flags)) {}
  FAutoConsoleVariable(const FString& name, const char* defaultValue, const FString& help, uint32 flags = ECVF_Default)
      : Variable(IConsoleManager::Get().RegisterConsoleVariable(name, defaultValue, help, flags)) {}

  IConsoleVariable* AsVariable() const { return Variable; }
  IConsoleVariable* operator->() const { return Variable; }
  IConsoleVariable& operator*() const { return *Variable; }

 private:
  // Not owned. Null if the name already belongs to a command, so the operators above need a name
  // that no command uses.
  IConsoleVariable* Variable;
};

template <class T>
class TAutoConsoleVariable {
  // Stops other types, such as bool or double, at compile time, before the constructor could pick
  // an overload by conversion.
  static_assert(std::is_same_v<T, int32> || std::is_same_v<T, float> || std::is_same_v<T, FString>,
                "console variables hold int32, float or FString");

 public:
  TAutoConsoleVariable(const FString& name, const T& defaultValue, const FString& help, uint32 flags = ECVF_Default)
      : Variable(IConsoleManager::Get().RegisterConsoleVariable(name, defaultValue, help, flags)) {}

  // Asks the variable on each call, so a change shows at the next read. If the name was first
  // registered with another type, the getter converts.
  T GetValueOnGameThread() const {
    if constexpr (std::is_same_v<T, int32>)
      return Variable->GetInt();
    else if constexpr (std::is_same_v<T, float>)
      return Variable->GetFloat();
    else
      return Variable->GetString();
  }
  // There is one stored value and no copy per thread, so both names do the same read.
  T GetValueOnAnyThread() const { return GetValueOnGameThread(); }

  IConsoleVariable* AsVariable() const { return Variable; }
  IConsoleVariable* operator->() const { return Variable; }
  IConsoleVariable& operator*() const { return *Variable; }

 private:
  IConsoleVariable* Variable;
};

// Destroying the wrapper leaves the command registered, so whatever the delegate captures must
// live as long as the command can be run.
class FAutoConsoleCommand {
 public:
  FAutoConsoleCommand(const FString& name, const FString& help, FConsoleCommandWithArgsDelegate command,
                      uint32 flags = ECVF_Default)
      : Command(IConsoleManager::Get().RegisterConsoleCommand(name, help, std::move(command), flags)) {}
  FAutoConsoleCommand(const FString& name, const FString& help, FConsoleCommandDelegate command,
                      uint32 flags = ECVF_Default)
      : Command(IConsoleManager::Get().RegisterConsoleCommand(name, help, std::move(command), flags)) {}

  IConsoleCommand* AsCommand() const { return Command; }

 private:
  // Null if a variable holds the name. If another command does, this points to that one and the
  // new delegate is dropped.
  IConsoleCommand* Command;
};
