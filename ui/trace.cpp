#include "ui/trace.h"

#include <cstdarg>
#include <cstdio>

#include "ui/win.h"

namespace {
TraceSink& Sink() {
  static TraceSink sink;
  return sink;
}
}  // namespace

void SetTraceSink(TraceSink sink) { Sink() = std::move(sink); }

void Trace(const char* format, ...) {
  char line[8192];  // room for a whole profile text (4,800 bytes) with its heading
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  OutputDebugStringA(line);
  if (Sink()) Sink()(line);
}
