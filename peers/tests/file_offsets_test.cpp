// The stand-ins' file code at positions past 4 GB, through Wine's real files: the file writer
// (what AVI Mux writes through), the file sink of vidgrab, clipweld and the ASF writer, and
// the MPEG sink appending a segment to a program stream that ends past 4 GB. The gaps are
// left unwritten (holes on the host's file system), so nothing near 4 GB is really written.
#include <gtest/gtest.h>

#include <objidl.h>

#include <cstring>
#include <string>
#include <vector>

#include "peers/common/file_sink.h"
#include "peers/file_writer/output_file.h"
#include "peers/mpeg/program_stream.h"
#include "peers/mpeg/ps_retimer.h"
#include "peers/mpeg/sink_file.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint64_t k4GB = uint64_t(1) << 32;

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Bytes at a position of a file, read with its own handle.
std::vector<uint8_t> ReadAt(const std::string& path, uint64_t at, size_t size) {
  std::vector<uint8_t> data(size);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  OVERLAPPED o = {};
  o.Offset = DWORD(at);
  o.OffsetHigh = DWORD(at >> 32);
  DWORD read = 0;
  const bool ok = ReadFile(h, data.data(), DWORD(size), &read, &o) && read == size;
  CloseHandle(h);
  return ok ? data : std::vector<uint8_t>();
}

uint64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return 0;
  return uint64_t(a.nFileSizeHigh) << 32 | a.nFileSizeLow;
}

TEST(FileOffsets, FileWriterWritesSeeksAndReadsPast4Gb) {
  TempFolder folder;
  const std::string path = folder.File("big.avi");
  OutputFile file;
  ASSERT_HRESULT_SUCCEEDED(file.Open(Wide(path)));
  const uint8_t head[4] = {'R', 'I', 'F', 'F'}, index_tag[4] = {'i', 'x', '0', '0'};
  const uint64_t at = 5 * k4GB / 4 + 6;  // past 4 GB, with the low 32 bits small
  uint32_t written = 0;
  ASSERT_HRESULT_SUCCEEDED(file.Write(head, 4, &written));
  ASSERT_HRESULT_SUCCEEDED(file.WriteAt(at, index_tag, 4, &written));
  uint64_t size = 0, position = 0;
  ASSERT_HRESULT_SUCCEEDED(file.Size(&size));
  EXPECT_EQ(at + 4, size);
  // AVI Mux's way: seek from the end back into the file, rewrite, read back.
  ASSERT_HRESULT_SUCCEEDED(file.Seek(-4, STREAM_SEEK_END, &position));
  EXPECT_EQ(at, position);
  uint8_t back[4] = {};
  uint32_t read = 0;
  ASSERT_HRESULT_SUCCEEDED(file.Read(back, 4, &read));
  EXPECT_EQ(0, memcmp(back, index_tag, 4));
  ASSERT_HRESULT_SUCCEEDED(file.Seek(-2, STREAM_SEEK_CUR, &position));
  EXPECT_EQ(at + 2, position);
  ASSERT_HRESULT_SUCCEEDED(file.Write(head, 4, &written));
  EXPECT_EQ(12u, file.BytesWritten());
  file.Close();
  EXPECT_EQ(at + 6, SizeOf(path));
  EXPECT_EQ((std::vector<uint8_t>{'i', 'x', 'R', 'I', 'F', 'F'}), ReadAt(path, at, 6));
  EXPECT_EQ((std::vector<uint8_t>{'R', 'I', 'F', 'F'}), ReadAt(path, 0, 4));
  // The position's low 32 bits alone point here: nothing may have landed there.
  EXPECT_EQ((std::vector<uint8_t>(4, 0)), ReadAt(path, uint32_t(at), 4));
}

TEST(FileOffsets, FileSinkSeeksBackFromPast4GbToRewriteItsHeader) {
  TempFolder folder;
  const std::string path = folder.File("big.wmv");
  {
    peers::FileSink sink;
    ASSERT_TRUE(sink.Create(Wide(path)));
    ASSERT_TRUE(sink.Write("head", 4));
    ASSERT_TRUE(sink.Seek(k4GB + 4));
    ASSERT_TRUE(sink.Write("tail", 4));
    ASSERT_TRUE(sink.Seek(0));
    ASSERT_TRUE(sink.Write("HEAD", 4));
    ASSERT_TRUE(sink.Close());
  }
  EXPECT_EQ(k4GB + 8, SizeOf(path));
  EXPECT_EQ((std::vector<uint8_t>{'H', 'E', 'A', 'D'}), ReadAt(path, 0, 4));
  EXPECT_EQ((std::vector<uint8_t>{'t', 'a', 'i', 'l'}), ReadAt(path, k4GB + 4, 4));
}

// A segment of a program stream: one pack of video, then a megabyte more (the sink reads the
// last megabyte to find where a stream ends), from stream time `start`.
std::vector<uint8_t> Segment(int64_t start) {
  mpeg::ProgramStreamMuxer mux;
  mux.Reset(true, nullptr);
  std::vector<uint8_t> out;
  const std::vector<uint8_t> picture(1100000, 0);
  mux.AddVideo(picture.data(), picture.size(), start, &out);
  mux.AddVideo(picture.data(), 1000, start + 400000, &out);
  return out;
}

TEST(FileOffsets, MpegSinkAppendsToAProgramStreamEndingPast4Gb) {
  TempFolder folder;
  const std::string path = folder.File("big.mpg");
  // A recording whose last segment lies past 4 GB: its first pack at the start, the rest of
  // its first segment left out (a hole), the last segment at the end.
  std::vector<uint8_t> last = Segment(0);
  mpeg::WriteProgramEnd(&last);
  const uint64_t last_at = k4GB + 4096;
  {
    peers::FileSink sink;
    ASSERT_TRUE(sink.Create(Wide(path)));
    ASSERT_TRUE(sink.Write(last.data(), 2048));
    ASSERT_TRUE(sink.Seek(last_at));
    ASSERT_TRUE(sink.Write(last.data(), last.size()));
    ASSERT_TRUE(sink.Close());
  }
  const mpeg::StreamTail tail = mpeg::ScanProgramStreamTail(last.data(), last.size());
  ASSERT_TRUE(tail.found);
  ASSERT_EQ(last.size() - 4, tail.append_at);  // before the end code
  ASSERT_GT(tail.end90, 0);

  SinkFile sink;
  std::wstring note;
  ASSERT_HRESULT_SUCCEEDED(sink.Open(Wide(path), WriteMode::kAppend, &note));
  EXPECT_EQ(L"appending to the program stream", note);
  const std::vector<uint8_t> next = Segment(0);
  ASSERT_HRESULT_SUCCEEDED(sink.Write(next.data(), next.size(), 800000));
  ASSERT_HRESULT_SUCCEEDED(sink.Finish());

  // The new segment replaces the end code, its clock going on from the last one's.
  const uint64_t next_at = last_at + tail.append_at;
  const std::vector<uint8_t> pack = ReadAt(path, next_at, 14);
  uint64_t scr27 = 0;
  ASSERT_TRUE(mpeg::ReadPackScr(pack.data(), pack.size(), &scr27));
  EXPECT_EQ(uint64_t(tail.end90) * 300, scr27);
  const uint64_t size = SizeOf(path);
  EXPECT_GT(size, next_at + next.size());
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 1, mpeg::kProgramEndCode}), ReadAt(path, size - 4, 4));
  EXPECT_EQ(std::vector<uint8_t>(last.begin(), last.begin() + 2048), ReadAt(path, 0, 2048));
}

}  // namespace
