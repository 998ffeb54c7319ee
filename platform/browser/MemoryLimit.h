// How much memory a web process may take before its page is stopped, and how much disk a page's
// stored data may take. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace telvane::browser {

// The limit, in megabytes, on a machine with this much physical memory: a quarter of it, at
// least 1 GiB and at most 4 GiB. The engine watches it inside each web process.
unsigned WebProcessMemoryLimitMB(std::uint64_t physicalBytes);

// Where the program's own watch ends a web process that the engine has not stopped (it
// measures seldom, and not at all while a script that only allocates holds the page's thread):
// a quarter above the limit, so that the engine's own attempt to free memory may come first.
std::uint64_t BackstopKB(unsigned limitMB);

// The memory of a process that counts against the limit, in kilobytes, from the text of
// /proc/PID/status: its resident anonymous memory and what of it went to swap.
std::optional<std::uint64_t> AnonymousMemoryKB(std::string_view status);

// What one origin may keep on the disk (IndexedDB, caches, local storage): a tenth of the volume
// the program's data lives on, at most 200 MiB. A report page keeps a few megabytes at most; the
// engine's own default (1 GiB) let a page fill the clerk's disk.
inline constexpr std::uint64_t kOriginStorageMaxBytes = std::uint64_t(200) << 20;
// That share as the engine takes it: a ratio of the volume's capacity (-1: the volume's size is
// unknown, the engine's default).
double OriginStorageRatio(std::uint64_t volumeBytes);

} // namespace telvane::browser
