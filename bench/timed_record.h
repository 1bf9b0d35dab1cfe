// The recording part every benchmark program shares: COM for the thread, the capture source's
// region written for the run (and the old one put back), the graph built, run for the given
// seconds and stopped, with this process's CPU time and the wall time of the run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "peers/tests/capture_graph.h"

inline double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto value = [](const FILETIME& f) {
    return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
  };
  return value(kernel) + value(user);
}

// build(graph, wide file name, &failed step) makes the graph; report(graph, cpu, seconds)
// prints what the run did. Returns the program's exit code.
template <class Graph, class Build, class Report>
int TimedRecord(int seconds, int left, int top, int width, int height, int rate, const char* file,
                Build build, Report report) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int result = 1;
  {
    CaptureRegionBackup backup;
    if (!WriteCaptureRegion(left, top, left + width, top + height, rate)) {
      fprintf(stderr, "cannot write the capture source's registry key\n");
    } else {
      Graph g;
      const char* step = "";
      const std::string narrow(file);
      HRESULT hr = build(g, std::wstring(narrow.begin(), narrow.end()), &step);
      if (FAILED(hr)) {
        fprintf(stderr, "building the graph failed at %s: 0x%08lx\n", step, static_cast<unsigned long>(hr));
      } else {
        LARGE_INTEGER frequency, start, stop;
        QueryPerformanceFrequency(&frequency);
        const double cpuStart = CpuSeconds();
        QueryPerformanceCounter(&start);
        hr = g.Run();
        if (SUCCEEDED(hr)) {
          Sleep(static_cast<DWORD>(seconds) * 1000);
          hr = g.Stop();
        }
        QueryPerformanceCounter(&stop);
        const double cpu = CpuSeconds() - cpuStart;
        const double elapsed = static_cast<double>(stop.QuadPart - start.QuadPart) / frequency.QuadPart;
        if (FAILED(hr)) {
          fprintf(stderr, "running the graph failed: 0x%08lx\n", static_cast<unsigned long>(hr));
        } else {
          report(g, cpu, elapsed);
          result = 0;
        }
      }
    }
  }
  CoUninitialize();
  return result;
}
