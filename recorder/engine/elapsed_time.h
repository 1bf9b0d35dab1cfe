// The running time of a recording as the panel shows it.
#pragma once
#include <cstdint>
#include <string>

// "hh:mm:ss" of a span in 100-ns units, taken as a time of day: the shown time starts again at
// 00:00:00 after 24 hours. A negative span (the clock was set back) shows as 00:00:00.
std::string ElapsedTimeText(int64_t elapsed100ns);
