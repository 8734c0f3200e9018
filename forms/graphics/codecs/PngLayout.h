// The chunk structure of a PNG file, checked before a decoder that trusts it sees the file.
#pragma once

#include <cstdint>
#include <span>

namespace forms {

// Walks the chunks of a PNG file: the signature, a first IHDR chunk of 13 bytes whose size is
// within the pixel limit, every chunk inside the file and every critical chunk's checksum.
// Throws EInvalidGraphic (EPictureTooLarge for the size) on the first fault. What the image
// data holds is left to the decoder.
void CheckPngLayout(std::span<const std::uint8_t> file);

}  // namespace forms
