#pragma once

#include <sys/resource.h>

// CPU time (user + system) of this process and of its waited-for children, in seconds. On a
// machine shared with other work a phase's wall time depends on what else runs; its CPU time much
// less, so the benchmarks print it beside their ratios.
namespace zorvek::bench {

inline double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline double selfCpuSeconds() {
    return cpuSeconds(RUSAGE_SELF);
}

inline double childrenCpuSeconds() {
    return cpuSeconds(RUSAGE_CHILDREN);
}

} // namespace zorvek::bench
