// Benchmark helper for bench/mpeg.sh:
//   bench_mpeg record <seconds> <left> <top> <width> <height> <rate> <kbit/s> <file>
// records the rectangle through the recorder's MPEG graph (URevazaDarture -> MPEG-2 encoder ->
// multiplexer -> time marker -> sink, a test tone -> Layer II -> multiplexer) and prints
// "pictures=N repeated=N dropped=N cpu=S seconds=S": the encoder's pictures, those it repeated
// for frame times the source skipped, and the CPU of this process while recording.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/timed_record.h"
#include "peers/mpeg/tests/mpeg_graph.h"
#include "peers/mpeg/video_encoder.h"
#include "peers/tests/capture_graph.h"

namespace {

int Record(int seconds, int left, int top, int width, int height, int rate, long kbps, const char* file) {
  return TimedRecord<MpegGraph>(
      seconds, left, top, width, height, rate, file,
      [kbps](MpegGraph& g, const std::wstring& name, const char** step) {
        return g.Build(name, kbps * 1000, true, 2, step);
      },
      [](MpegGraph& g, double cpu, double seconds) {
        printf("pictures=%.0f repeated=%.0f dropped=%.0f cpu=%.3f seconds=%.3f\n",
               ParamValue(g.encoder.Get(), kVideoFigurePictures),
               ParamValue(g.encoder.Get(), kVideoFigureRepeated),
               ParamValue(g.encoder.Get(), kVideoFigureDropped), cpu, seconds);
      });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 10 && std::string(argv[1]) == "record")
    return Record(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]),
                  atoi(argv[7]), atol(argv[8]), argv[9]);
  fprintf(stderr, "usage: bench_mpeg record <seconds> <left> <top> <width> <height> <rate> <kbit/s> <file>\n");
  return 2;
}
