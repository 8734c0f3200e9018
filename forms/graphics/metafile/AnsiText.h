// Decoding the 8-bit text of WMF records and EMF ANSI records to UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace forms::metafile {

// Text in the code page a font's charset implies: CP932 for SHIFTJIS_CHARSET, and for
// DEFAULT_CHARSET when the bytes are valid CP932 (pictures made on Japanese systems);
// Windows-1252 otherwise. Trailing NULs are dropped.
std::string DecodeAnsi(std::span<const std::uint8_t> bytes, std::uint8_t charset);

// UTF-16LE code units to UTF-8; unpaired surrogates become U+FFFD, trailing NULs are dropped.
std::string DecodeUtf16Le(std::span<const std::uint8_t> bytes);

}  // namespace forms::metafile
