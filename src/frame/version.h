// version.h -- the game's version, set once in CMakeLists.txt (project VERSION).
//
// --version, the closing report, recordings and the server list all show it;
// a tool built outside CMake gets "unknown" rather than a number that lies.
#pragma once

#ifndef ZARVEL_VERSION
#define ZARVEL_VERSION "unknown"
#endif

#define ZARVEL_NAME_VERSION "zarvel2 " ZARVEL_VERSION   // as the game names itself: "zarvel2 1.0.0"

inline constexpr char zarvel_version[] = ZARVEL_VERSION;            // the number alone, "1.0.0"
inline constexpr char zarvel_name_version[] = ZARVEL_NAME_VERSION;  // "zarvel2 1.0.0"
