// Broken and hostile picture files of every kind the program reads: the cases the formats'
// public test collections name (absurd sizes, bad headers, data that overruns or stops short,
// memory bombs). Each says what a careful decoder does with it: refuse it, or show what it
// holds (clipped runs, out-of-range palette indices drawn black).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace forms::test {

struct HostilePicture {
  std::string format;     // the decoder family: "bmp", "ico", "jpeg", "tiff", "metafile"
  std::string extension;  // how a user's file of this kind is named: "bmp", "jpg", "emf", ...
  std::string name;       // unique within its format
  std::vector<std::uint8_t> bytes;
  bool refused;  // true: loading it fails; false: it shows as a picture
  friend void PrintTo(const HostilePicture& p, std::ostream* out) {
    *out << p.extension << "_" << p.name;
  }
};

std::vector<HostilePicture> HostilePictures();

// A TIFF of 196 KB whose decoding takes tens of seconds and about 200 MB (three planes of one
// deflated strip each): not bounded yet, a picture that is still decoding when the program
// is asked to end.
HostilePicture SlowTiff();

}  // namespace forms::test
