// clipweld: joins two segments of a Windows Media recording (ASF, or AVI for the MPEG-4
// format) into one file, the first followed by the second. Command line (with or without the program's name in front):
//   -o "output" -i1 "first" -i2 "second" -a 1 -pos 0 -w "caller's window"
// Runs without a window. The output is written beside itself under a temporary name and put in
// place only when complete, so a failure leaves no partial output and never touches the
// inputs.
//
// Exit code: 0 joined; 2 bad command line; 3 input 1 cannot be opened; 4 input 2 cannot be
// opened; 5 an input is not an ASF or AVI file that can be joined, or the inputs' streams differ;
// 6 the output cannot be written.
#include "ui/win.h"

#include <string>

#include "peers/clipweld/asf_join.h"
#include "peers/clipweld/avi_join.h"
#include "peers/clipweld/avi_reader.h"
#include "peers/clipweld/clipweld_options.h"
#include "peers/common/file_sink.h"
#include "peers/common/program_args.h"

namespace {

enum ExitCode { kJoined = 0, kBadCommandLine = 2, kNoFirst = 3, kNoSecond = 4, kNotJoinable = 5, kWriteFailed = 6 };

class FileSource : public clipweld::ByteSource {
 public:
  ~FileSource() override { Close(); }
  void Close() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
  bool Open(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    LARGE_INTEGER size;
    if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size)) return false;
    size_ = static_cast<uint64_t>(size.QuadPart);
    return true;
  }
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, void* data, size_t size) override {
    if (offset > size_ || size > size_ - offset) return false;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    return size <= 0xFFFFFFFFu && ReadFile(file_, data, static_cast<DWORD>(size), &read, &at) && read == size;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t size_ = 0;
};


int Run() {
  clipweld::Options options;
  std::string error;
  if (!clipweld::ParseOptions(peers::ProgramArguments(), &options, &error)) {
    peers::DebugLine("clipweld: %s", error.c_str());
    return kBadCommandLine;
  }
  FileSource first, second;
  if (!first.Open(peers::Wide(options.first))) {
    peers::DebugLine("clipweld: cannot open input 1 %s (error %lu)", options.first.c_str(), GetLastError());
    return kNoFirst;
  }
  if (!second.Open(peers::Wide(options.second))) {
    peers::DebugLine("clipweld: cannot open input 2 %s (error %lu)", options.second.c_str(), GetLastError());
    return kNoSecond;
  }
  const std::wstring output = peers::Wide(options.output);
  const std::wstring part = output + L".clipweld-part";
  clipweld::JoinResult result;
  {
    peers::FileSink sink;
    if (!sink.Create(part)) {
      peers::DebugLine("clipweld: cannot create %s.clipweld-part (error %lu)", options.output.c_str(), GetLastError());
      return kWriteFailed;
    }
    // The container of the first input decides: paused segments of one recording share it.
    result = clipweld::LooksLikeAvi(&first) ? clipweld::JoinAvi(&first, &second, &sink, options.keepAudio)
                                            : clipweld::JoinAsf(&first, &second, &sink, options.keepAudio);
    if (result.ok() && !sink.Close()) {
      result.failure = clipweld::JoinResult::kOutput;
      result.error = "cannot complete the output";
    }
  }
  first.Close();
  second.Close();
  if (result.ok() && !MoveFileExW(part.c_str(), output.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    result.failure = clipweld::JoinResult::kOutput;
    result.error = "cannot put the output in place (error " + std::to_string(GetLastError()) + ")";
  }
  if (!result.ok()) {
    DeleteFileW(part.c_str());
    peers::DebugLine("clipweld: %s", result.error.c_str());
    return result.failure == clipweld::JoinResult::kOutput ? kWriteFailed : kNotJoinable;
  }
  peers::DebugLine("clipweld: %s: %llu objects of input 1, then %llu of input 2 from %lld ms", options.output.c_str(),
                   (unsigned long long)result.objects[0], (unsigned long long)result.objects[1],
                   (long long)(result.offset / 10000));
  return kJoined;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return Run(); }
