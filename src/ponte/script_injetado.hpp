// The page interface the bridge puts into every page before the page's own scripts.
#pragma once

#include <string_view>

namespace lirno::ponte {

// The script-message channel the interface talks through.
inline constexpr std::string_view kCanal = "lirno";

// window.__LIRNO__ = {core.invoke, event.listen, app.getVersion}, frozen and not
// replaceable, and the function the bridge delivers events through.
std::string_view script_injetado();

}  // namespace lirno::ponte
