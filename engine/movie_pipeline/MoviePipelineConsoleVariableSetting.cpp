/*
 * Applies a job's console variables and start commands at setup, then undoes the variables and
 * runs the end commands at teardown. PreviousValues links the two: setup records each value it
 * overwrites, and teardown plays the record back and empties it.
 */
#include "engine/movie_pipeline/MoviePipelineConsoleVariableSetting.h"

#include "engine/core/ConsoleManager.h"
#include "engine/core/Log.h"
#include "engine/framework/Engine.h"
#include "engine/movie_pipeline/MoviePipeline.h"

KELVO_IMPLEMENT_CLASS(UMoviePipelineConsoleVariableSetting, "MoviePipelineConsoleVariableSetting",
                      "/Script/MovieRenderPipelineCore")

namespace {

// Without an engine nothing runs; a null pipeline means the commands execute with a null world.
void RunCommands(const std::vector<FString>& commands, UMoviePipeline* pipeline) {
  UGameEngine* engine = GEngine();
  if (!engine) return;
  for (const FString& command : commands)
    if (!command.empty()) engine->Exec(pipeline ? pipeline->GetWorld() : nullptr, command);
}

}  // namespace

void UMoviePipelineConsoleVariableSetting::CopyPropertiesFrom(const UMoviePipelineSetting& Source) {
  Super::CopyPropertiesFrom(Source);
  const auto* from = Cast<UMoviePipelineConsoleVariableSetting>(&Source);
  if (!from) return;
  ConsoleVariables = from->ConsoleVariables;
  StartConsoleCommands = from->StartConsoleCommands;
  EndConsoleCommands = from->EndConsoleCommands;
}

void UMoviePipelineConsoleVariableSetting::SetupForPipelineImpl(UMoviePipeline* InPipeline) {
  PreviousValues.clear();
  for (const auto& [name, value] : ConsoleVariables) {
    IConsoleVariable* variable = IConsoleManager::Get().FindConsoleVariable(name);
    // An unknown name is logged and skipped, leaving no record for teardown to restore.
    if (!variable) {
      KELVO_LOG(LogMovieRenderPipeline, Warning, "Failed to apply console variable %s: no such variable", name.c_str());
      continue;
    }
    // The old value must be read before Set replaces it.
    PreviousValues.push_back({name, variable->GetString()});
    // Console priority, so that no earlier setter outranks the job's value.
    variable->Set(value, ECVF_SetByConsole);
  }
  RunCommands(StartConsoleCommands, InPipeline);
}

// Going backwards matters if a name was applied twice: 0 set to 1, then 2, records 0 and 1, and
// restoring 1 then 0 ends at the original.
void UMoviePipelineConsoleVariableSetting::TeardownForPipelineImpl(UMoviePipeline* InPipeline) {
  // In reverse order of application.
  for (auto it = PreviousValues.rbegin(); it != PreviousValues.rend(); ++it)
    if (IConsoleVariable* variable = IConsoleManager::Get().FindConsoleVariable(it->Name))
      variable->Set(it->Value.c_str(), ECVF_SetByConsole);
  PreviousValues.clear();
  // End commands run after the restore, so it cannot overwrite variables they change.
  RunCommands(EndConsoleCommands, InPipeline);
}
