// Reads a shell link back with liblnk's `lnkinfo`, an independent reader of the format,
// so that tests check our .lnk files against someone else's understanding of them.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace lirno::teste {

// The fields lnkinfo reports ("Local path", "Command line arguments", ...), by their
// label; none when lnkinfo cannot be run or does not accept the file.
std::optional<std::map<std::string, std::string>> ler_com_lnkinfo(
    const std::filesystem::path& link);

}  // namespace lirno::teste
