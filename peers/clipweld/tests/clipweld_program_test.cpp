// clipweld as the recorder runs it: hidden, with its parameters as the whole command line (or
// after the program's name), on two segments in the ASF writer's layout. The joined files are
// listed in expect.txt; check_programs.sh counts their frames with ffprobe.
#include <gtest/gtest.h>

#include <cstdio>

#include "peers/asf_writer/asf_mux.h"
#include "peers/avi_mux/avi_writer.h"
#include "tests/support/avi_formats.h"
#include "peers/vidgrab/tests/program_process.h"
#include "ui/command_line.h"

using namespace peer_tests;

namespace {

void Put(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A segment as the ASF writer records it: 64 x 48 I420 video at 10 fps and 8 kHz PCM audio.
bool WriteSegment(const std::wstring& path, int frames) {
  AsfStreamSpec audio, video;
  audio.number = 1;
  audio.format = AviPcm(1, 8000, 16).format;  // the same WAVEFORMATEX in ASF
  audio.bitrate = 128000;
  video.number = 2;
  video.video = true;
  const uint32_t image = 64 * 48 * 3 / 2;
  for (uint32_t v : {40u, 64u, 48u}) Put(video.format, v, 4);
  Put(video.format, 1, 2);
  Put(video.format, 12, 2);
  Put(video.format, 0x30323449, 4);  // I420
  Put(video.format, image, 4);
  for (int i = 0; i < 4; ++i) Put(video.format, 0, 4);
  video.avgTimePerFrame = 1000000;
  video.bitrate = image * 80;

  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  AsfMux mux;
  const uint8_t id[16] = {9, 9, 9};
  bool ok = mux.Begin({audio, video}, id, 0, true,
                      [f](const uint8_t* d, size_t n) { return fwrite(d, 1, n, f) == n; });
  for (int i = 0; ok && i < frames; ++i) {
    std::vector<uint8_t> picture(image, uint8_t(16 + i * 8)), sound(1600, uint8_t(i));
    ok = mux.Add(0, sound.data(), uint32_t(sound.size()), i * 1000000, 1000000, true) &&
         mux.Add(1, picture.data(), image, i * 1000000, 1000000, true);
  }
  ok = ok && mux.End();
  const auto header = mux.Header();
  ok = ok && fseek(f, 0, SEEK_SET) == 0 && fwrite(header.data(), 1, header.size(), f) == header.size();
  return fclose(f) == 0 && ok;
}

// A segment as the AVI multiplexer records a "Windows Media MPEG4" recording (here with RGB
// video that any reader decodes): 64 x 48 at 10 fps, 8 kHz PCM audio, a dropped frame at slot 3.
class StdioSink : public peers::ByteSink {
 public:
  explicit StdioSink(FILE* f) : f_(f) {}
  bool Write(const void* data, size_t size) override { return fwrite(data, 1, size, f_) == size; }
  bool Seek(uint64_t offset) override { return fseeko64(f_, int64_t(offset), SEEK_SET) == 0; }

 private:
  FILE* f_;
};

bool WriteAviSegment(const std::wstring& path, int frames) {
  const avi::StreamFormat video = AviVideo(64, 48, 1000000), audio = AviPcm(1, 8000, 16);
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  StdioSink sink(f);
  avi::Writer writer(&sink, {video, audio});
  bool ok = writer.Begin();
  for (int i = 0; ok && i < frames; ++i) {
    std::vector<uint8_t> picture(64 * 48 * 3, uint8_t(16 + i * 8)), sound(1600, uint8_t(i));
    ok = writer.AddVideo(0, i == 2 ? 3 : i < 2 ? i : i + 1, picture.data(), uint32_t(picture.size()), true) &&
         writer.AddAudio(1, sound.data(), uint32_t(sound.size()));
  }
  ok = ok && writer.Finish();
  return fclose(f) == 0 && ok;
}

// The recorder's parameters: " -o "…" -i1 "…" -i2 "…" -a 1 -pos 0 -w "Vendral"".
std::wstring Parameters(const std::wstring& o, const std::wstring& i1, const std::wstring& i2, int pos = 0) {
  return Wide(" -o " + QuoteArgument(Utf8(o)) + " -i1 " + QuoteArgument(Utf8(i1)) + " -i2 " +
              QuoteArgument(Utf8(i2)) + " -a 1 -pos " + std::to_string(pos) + " -w " + QuoteArgument("Vendral"));
}

DWORD RunClipweld(const std::wstring& commandLine) {
  ProgramProcess clipweld;
  if (!clipweld.Start(ProgramPath(L"clipweld"), commandLine, SW_HIDE)) return DWORD(-1);
  return clipweld.Wait(30000);
}

class Clipweld : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = OutputFolder();
    paused_ = folder_ + L"\\Kel_Paused.wmv";
    current_ = folder_ + L"\\Tavlo Aufnahme ü 2.wmv";
    ASSERT_TRUE(WriteSegment(paused_, 15));
    ASSERT_TRUE(WriteSegment(current_, 8));
  }
  std::wstring folder_, paused_, current_;
};

}  // namespace

TEST_F(Clipweld, JoinsTheRecordersSegments) {
  // As the recorder starts it: no program name, the line beginning with a blank.
  const std::wstring merged = folder_ + L"\\Kel_Merged.wmv";
  EXPECT_EQ(RunClipweld(Parameters(merged, paused_, current_)), 0u);
  ASSERT_TRUE(FileExists(merged));
  EXPECT_FALSE(FileExists(merged + L".clipweld-part"));
  Expect("file=Kel_Merged.wmv width=64 height=48 rate=10 frames=23 audio=1");

  // With the program's name in front, joining the joined file with a further segment.
  const std::wstring program = ProgramPath(L"clipweld");
  const std::wstring again = folder_ + L"\\Kel Merged again.wmv";
  EXPECT_EQ(RunClipweld(L"\"" + program + L"\"" + Parameters(again, merged, current_)), 0u);
  Expect("file=Kel Merged again.wmv width=64 height=48 rate=10 frames=31 audio=1");
}

TEST_F(Clipweld, JoinsAviSegmentsOfTheMpeg4Format) {
  // The recorder keeps its segment names: the joined file is AVI inside whatever it is called.
  const std::wstring paused = folder_ + L"\\Kel_Paused.avi", current = folder_ + L"\\Tavlo 3.avi";
  ASSERT_TRUE(WriteAviSegment(paused, 10));
  ASSERT_TRUE(WriteAviSegment(current, 6));
  const std::wstring merged = folder_ + L"\\Kel_Merged.avi";
  EXPECT_EQ(RunClipweld(Parameters(merged, paused, current)), 0u);
  // ffprobe counts the frames' chunks: the slot each segment's dropped frame left is an index
  // entry without a chunk of its own.
  Expect("file=Kel_Merged.avi width=64 height=48 rate=10 frames=16 audio=1");
  // An AVI and an ASF segment do not join.
  EXPECT_EQ(RunClipweld(Parameters(folder_ + L"\\mixed.avi", paused, current_)), 5u);
  EXPECT_FALSE(FileExists(folder_ + L"\\mixed.avi"));
}

TEST_F(Clipweld, FailsWithoutTouchingTheInputs) {
  const std::wstring out = folder_ + L"\\failed.wmv";
  const std::wstring text = folder_ + L"\\notes.wmv";
  FILE* f = _wfopen(text.c_str(), L"wb");
  ASSERT_TRUE(f);
  fputs("not a Windows Media file, only text that is long enough to be read as one..........", f);
  fclose(f);
  const uint64_t pausedSize = FileSize(paused_), currentSize = FileSize(current_);
  const struct {
    const char* what;
    std::wstring line;
    DWORD exitCode;
    std::wstring output;
  } cases[] = {
      {"input 1 missing", Parameters(out, folder_ + L"\\gone.wmv", current_), 3, out},
      {"input 2 missing", Parameters(out, paused_, folder_ + L"\\gone.wmv"), 4, out},
      {"input 2 not ASF", Parameters(out, paused_, text), 5, out},
      {"output folder missing", Parameters(folder_ + L"\\no folder\\x.wmv", paused_, current_), 6,
       folder_ + L"\\no folder\\x.wmv"},
      {"a position other than 0", Parameters(out, paused_, current_, 5), 2, out},
      {"no parameters", L"", 2, out},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunClipweld(c.line), c.exitCode) << c.what;
    EXPECT_FALSE(FileExists(c.output)) << c.what;
    EXPECT_FALSE(FileExists(c.output + L".clipweld-part")) << c.what;
  }
  EXPECT_EQ(FileSize(paused_), pausedSize);
  EXPECT_EQ(FileSize(current_), currentSize);
}
