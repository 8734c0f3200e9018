// The INI fuzz target's oracle: which lines of a settings file a write may change.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "forms/TextEncoding.h"

namespace forms::fuzz {

// Why `after` is not `before` with one key written, or nothing when it is: every line of
// `before` survives byte for byte (a last line without a break may gain one), except at most
// one line that sets `key`; at most two lines are added (the key, and its section header).
// Both are file bodies without byte order mark, in code units of `encoding`.
std::optional<std::string> CheckOneKeyWritten(std::span<const std::uint8_t> before,
                                              std::span<const std::uint8_t> after,
                                              TextEncoding encoding, std::string_view key);

}  // namespace forms::fuzz
