// The bounds of the resident engine, each read once from its setting or its default.
#include "limits.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace quvo::maniquvo_cli {
namespace {

// The positive number a setting holds; none where it is unset or holds anything else.
std::optional<double> setting(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Text without a number leaves `end` at its start and "600s" leaves it at the "s", so both are
  // refused. "inf" and "nan" do parse and would pass the test against zero, hence the finite
  // check.
  if (*end != '\0' || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

Clock::duration seconds_setting(const char* name, double fallback) {
  // Fractions survive the cast: 0.25 gives 250 ms.
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(setting(name).value_or(fallback)));
}

constexpr std::size_t mebibyte = std::size_t(1) << 20;

}  // namespace

Clock::duration request_time_limit() {
  // Read at the first call and kept for the life of the process, so a later change of the
  // environment has no effect.
  static const Clock::duration limit = seconds_setting("QUVO_MANIQUVO_TIME_LIMIT_S", 600);
  return limit;
}

Clock::duration idle_limit() {
  static const Clock::duration limit = seconds_setting("QUVO_MANIQUVO_IDLE_LIMIT_S", 600);
  return limit;
}

// The cores this process may run on, which a program started on fewer than the machine's has.
unsigned worker_count() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const unsigned cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? unsigned(CPU_COUNT(&allowed))
                                                                                  : std::thread::hardware_concurrency();
  // 1 core gives 2, 4 give 2, 6 give 3 and 16 give 3; an unknown count, which hardware_concurrency
  // reports as 0, gives 2.
  return std::clamp<unsigned>(cores / 2, 2, 3);
}

std::size_t worker_memory_bound() {
  static const std::size_t bound = [] {
    // A setting skips the clamp below, so it can go under 768 MiB; 0.5 gives 524288 bytes.
    if (const auto mebibytes = setting("QUVO_MANIQUVO_WORKER_MEMORY_MIB")) return std::size_t(*mebibytes * mebibyte);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const std::size_t machine = pages > 0 ? std::size_t(pages) * std::size_t(::sysconf(_SC_PAGESIZE)) : 0;
    // With 4 GiB the quarter, 1024 MiB, stands; 16 GiB is cut to 2048 MiB, and an unknown size, 0
    // here, ends at 768 MiB.
    return std::clamp(machine / 4, 768 * mebibyte, 2048 * mebibyte);
  }();
  return bound;
}

std::size_t resident_bytes_of(pid_t process) {
  long pages = 0;
  long resident = 0;
  std::FILE* statm = std::fopen(("/proc/" + std::to_string(process) + "/statm").c_str(), "r");
  if (!statm) return 0;
  // Both numbers count pages; the first, the total size, is read only to reach the second.
  const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
  std::fclose(statm);
  return read ? std::size_t(resident) * std::size_t(::sysconf(_SC_PAGESIZE)) : 0;
}

std::string out_of_time_message() { return "Zeitlimit ueberschritten, die Berechnung wurde abgebrochen"; }

std::string out_of_memory_message() {
  return "Die Berechnung braucht mehr als " + std::to_string(worker_memory_bound() / mebibyte) +
         " MiB Speicher und wurde abgebrochen";
}

}  // namespace quvo::maniquvo_cli
