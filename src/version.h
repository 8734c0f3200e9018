// The program's version, as its file version information gives it.
#pragma once

inline constexpr char kProductName[] = "Orvanta";
inline constexpr char kFileVersion[] = "2.0.0.0";
