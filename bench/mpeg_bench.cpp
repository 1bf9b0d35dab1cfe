// Benchmark helper for bench/mpeg.sh:
//   bench_mpeg record <seconds> <left> <top> <width> <height> <rate> <kbit/s> <file>
// records the rectangle through the recorder's MPEG graph (URevazaDarture -> MPEG-2 encoder ->
// multiplexer -> time marker -> sink, a test tone -> Layer II -> multiplexer) and prints
// "pictures=N repeated=N dropped=N cpu=S seconds=S": the encoder's pictures, those it repeated
// for frame times the source skipped, and the CPU of this process while recording.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "peers/mpeg/tests/mpeg_graph.h"
#include "peers/mpeg/video_encoder.h"
#include "peers/tests/capture_graph.h"

namespace {

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto value = [](const FILETIME& f) {
    return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
  };
  return value(kernel) + value(user);
}

int Record(int seconds, int left, int top, int width, int height, int rate, long kbps, const char* file) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int result = 1;
  {
    CaptureRegionBackup backup;
    if (!WriteCaptureRegion(left, top, left + width, top + height, rate)) {
      fprintf(stderr, "cannot write the capture source's registry key\n");
    } else {
      MpegGraph g;
      const char* step = "";
      std::string narrow(file);
      HRESULT hr = g.Build(std::wstring(narrow.begin(), narrow.end()), kbps * 1000, true, 2, &step);
      if (FAILED(hr)) {
        fprintf(stderr, "building the graph failed at %s: 0x%08lx\n", step, static_cast<unsigned long>(hr));
      } else {
        LARGE_INTEGER frequency, start, stop;
        QueryPerformanceFrequency(&frequency);
        const double cpu_start = CpuSeconds();
        QueryPerformanceCounter(&start);
        hr = g.Run();
        if (SUCCEEDED(hr)) {
          Sleep(static_cast<DWORD>(seconds) * 1000);
          hr = g.Stop();
        }
        QueryPerformanceCounter(&stop);
        const double cpu = CpuSeconds() - cpu_start;
        const double elapsed = static_cast<double>(stop.QuadPart - start.QuadPart) / frequency.QuadPart;
        if (FAILED(hr)) {
          fprintf(stderr, "running the graph failed: 0x%08lx\n", static_cast<unsigned long>(hr));
        } else {
          printf("pictures=%.0f repeated=%.0f dropped=%.0f cpu=%.3f seconds=%.3f\n",
                 ParamValue(g.encoder.Get(), kVideoFigurePictures),
                 ParamValue(g.encoder.Get(), kVideoFigureRepeated),
                 ParamValue(g.encoder.Get(), kVideoFigureDropped), cpu, elapsed);
          result = 0;
        }
      }
    }
  }
  CoUninitialize();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 10 && std::string(argv[1]) == "record")
    return Record(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]),
                  atoi(argv[7]), atol(argv[8]), argv[9]);
  fprintf(stderr, "usage: bench_mpeg record <seconds> <left> <top> <width> <height> <rate> <kbit/s> <file>\n");
  return 2;
}
