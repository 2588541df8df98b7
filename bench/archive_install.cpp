// One archive item installed as the launcher installs it: for measuring what a hostile archive
// costs (run it under /usr/bin/time -v).
//   archive_install URL GAME_FOLDER

#include "format/serverlist/server_items.h"
#include "update/update_tool.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: archive_install URL GAME_FOLDER\n";
        return 2;
    }
    kelp::TUpdateItem item;
    item.SetUrl(argv[1]);
    item.SetFileName("archive.rar");
    item.SetZip(true);
    const auto tool = kelp::TUpdateTool::CreateTool(item);
    tool->HomePath = argv[2];
    tool->OnPrint = [](const kelp::TUpdateItem&, const std::string& ALine) {
        std::cout << ALine << '\n';
    };
    try {
        const bool done = tool->Download();
        if (!done)
            std::cout << tool->LastError() << '\n';
        return done ? 0 : 1;
    } catch (const std::exception& e) {
        std::cout << e.what() << '\n';
        return 1;
    }
}
