// The decoder's JSON, written as it goes, is the text nlohmann's pretty printer gives the same
// document: every kind of property, empty and filled collections, Chinese and markup in texts.

#include "server_list_fixtures.h"
#include "tools/serverlist_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelp::cli {
namespace {

TEST(ServerListJson, WrittenAsItGoesLikeAPrettyPrinter) {
    TServerInfo filled;
    test::FillEveryProperty(filled, 3);
    filled.ServerList()[0].SetDisplayName("bad \xff byte"); // shown as U+FFFD
    TServerInfo empty;
    for (const TServerInfo* info : {&filled, &empty}) {
        const std::string text = ServerInfoToJson(*info);
        EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2) + "\n");
    }
    EXPECT_NE(ServerInfoToJson(filled).find("bad \xef\xbf\xbd byte"), std::string::npos);
}

} // namespace
} // namespace kelp::cli
