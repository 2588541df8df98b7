/*
 * Works out the command line for the game client without starting it: ClientProgram resolves the
 * file, then PlanGameLaunch reads its first bytes and chooses a direct start or one through the
 * runner FindProgram locates.
 */
#include "launcher/core/game_start.h"

#include "base/game_path.h"

#include <QStandardPaths>
#include <QString>

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace kelp::launcher {

namespace fs = std::filesystem;

fs::path ClientProgram(const fs::path& gameFolder, const std::string& clientFileName) {
    const GamePathResolver game(gameFolder);
    return game.Resolve(clientFileName.empty() ? std::string(kDefaultClientName) : clientFileName);
}

bool IsWindowsProgram(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[2] = {};
    // A missing file or one under two bytes fails the read and gives false, so PlanGameLaunch
    // plans a direct start.
    return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

std::optional<fs::path> FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? std::optional<fs::path>(name) : std::nullopt;
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
    if (found.isEmpty())
        return std::nullopt;
    return fs::path(found.toStdString());
}

GameLaunch PlanGameLaunch(const fs::path& client, const std::string& runner,
                          const std::string& argument) {
    if (!IsWindowsProgram(client))
        return {client, {argument}};
    const std::optional<fs::path> program = FindProgram(runner);
    if (!program)
        throw std::runtime_error(runner);
    // The runner takes the client's path as its first argument, so the start argument moves to
    // second place.
    return {*program, {client.string(), argument}};
}

} // namespace kelp::launcher
