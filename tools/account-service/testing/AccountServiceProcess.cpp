#include "tools/account-service/testing/AccountServiceProcess.h"

#include <fstream>

namespace kelvo::test {

FAccountServiceProcess::FAccountServiceProcess(const nlohmann::json& Users)
    : Process(KELVO_ACCOUNT_SERVICE_BINARY, "kelvo-account-service", [&Users](const std::filesystem::path& Folder) {
        const std::filesystem::path UsersFile = Folder / "users.json";
        std::ofstream(UsersFile) << Users.dump(1, '\t');
        return std::vector<std::string>{"--users", UsersFile.string()};
      }) {}

}  // namespace kelvo::test
