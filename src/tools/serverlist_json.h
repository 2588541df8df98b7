#pragma once

// Server-list documents as JSON for operators: one key per stored element, named as the
// element, collections as arrays of objects.

#include "format/serverlist/server_info.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace kelp::cli {

// Every stored property, defaults included, indented; written to out as it goes.
void WriteServerInfoJson(const TServerInfo& info, std::ostream& out);
std::string ServerInfoToJson(const TServerInfo& info);

// Keys left out keep their values; an unknown key, a value of the wrong type or an unknown
// identifier is a FormatError naming where it is. Comments are allowed.
void ServerInfoFromJson(std::string_view json, TServerInfo& info);

} // namespace kelp::cli
