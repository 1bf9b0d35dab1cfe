// Relay benchmark: hook records of 4 KB and 32 KB written into the hook block as the hook
// library writes them, through a running auxrelay (hook library idle) to a "KelWave" receiver
// window of this program. Measures records per second and the latency from the record-ready
// signal to the data packet handled by the receiver, next to the floor: the same records over a
// bare mapping and two events with a peer process that only answers.
//
// bench_relay <records per size>            (run by bench/relay.sh under Wine)
// bench_relay floor-peer                    (the floor's peer process)
#include "ui/win.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "peers/common/hook_writer.h"
#include "protocol/hook_record.h"
#include "tests/relay/relay_fixture.h"

namespace {

constexpr wchar_t kFloorBlock[] = L"TavloBenchFloorBlock";
constexpr wchar_t kFloorReady[] = L"TavloBenchFloorReady";
constexpr wchar_t kFloorConsumed[] = L"TavloBenchFloorConsumed";
constexpr wchar_t kFloorStop[] = L"TavloBenchFloorStop";

double Frequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(f.QuadPart);
}

int64_t Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

struct Figures {
  double perSecond = 0, p50 = 0, p99 = 0;  // latencies in ms
  size_t lost = 0;
};

Figures Summarise(std::vector<double> latencies, double seconds, size_t records) {
  Figures f;
  f.perSecond = records / seconds;
  f.lost = records - latencies.size();
  if (latencies.empty()) return f;
  std::sort(latencies.begin(), latencies.end());
  f.p50 = latencies[latencies.size() / 2];
  f.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  return f;
}

// Records through the relay without a receiver's answer to time: the round trip from
// record-ready to record-consumed (the relay not armed, armed without a receiver, or armed
// with the KelWave program as its receiver).
Figures RoundTrips(peers::HookWriter& hook, const std::vector<uint8_t>& format, const std::vector<uint8_t>& data,
                   size_t records) {
  proto::HookRecordSpec spec;
  spec.streamId = 1;
  spec.kind = proto::kHookData;
  spec.format = format.data();
  spec.data = data.data();
  spec.dataLength = uint32_t(data.size());
  std::vector<double> trips;
  const double toMs = 1000.0 / Frequency();
  const int64_t start = Now();
  for (size_t i = 0; i < records; ++i) {
    int64_t at = 0;
    if (hook.Deliver(spec, nullptr, 10000, false, &at) != peers::HookWriter::Result::kConsumed) break;
    trips.push_back((Now() - at) * toMs);
  }
  return Summarise(trips, (Now() - start) / Frequency(), records);
}

std::vector<uint8_t> PcmFormat() {
  std::vector<uint8_t> f(18);
  proto::Put16(&f[0], 1);
  proto::Put16(&f[2], 2);
  proto::Put32(&f[4], 44100);
  proto::Put32(&f[8], 176400);
  proto::Put16(&f[12], 4);
  proto::Put16(&f[14], 16);
  return f;
}

// The peer of the floor: answers every record-ready with record-consumed, nothing else.
int FloorPeer() {
  HANDLE ready = OpenEventW(EVENT_ALL_ACCESS, FALSE, kFloorReady);
  HANDLE consumed = OpenEventW(EVENT_ALL_ACCESS, FALSE, kFloorConsumed);
  HANDLE stop = OpenEventW(EVENT_ALL_ACCESS, FALSE, kFloorStop);
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, kFloorBlock);
  const uint8_t* view = mapping ? static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) : nullptr;
  if (!ready || !consumed || !stop || !view) return 1;
  HANDLE waits[2] = {stop, ready};
  volatile uint32_t seen = 0;
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    seen = proto::Get32(view + proto::kHookFormatExtra);  // the length, as a reader looks at it
    SetEvent(consumed);
  }
  (void)seen;
  return 0;
}

Figures Floor(const std::vector<uint8_t>& format, const std::vector<uint8_t>& data, size_t records) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, proto::kHookBlockSize, kFloorBlock);
  uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, proto::kHookBlockSize));
  HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, kFloorReady);
  HANDLE consumed = CreateEventW(nullptr, FALSE, FALSE, kFloorConsumed);
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, kFloorStop);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  peer_tests::ProgramProcess peer;
  Figures f;
  if (!view || !ready || !consumed || !stop || !peer.Start(self, L"bench_relay floor-peer", SW_HIDE)) return f;
  proto::HookRecordSpec spec;
  spec.kind = proto::kHookData;
  spec.format = format.data();
  spec.data = data.data();
  spec.dataLength = uint32_t(data.size());
  std::vector<double> latencies;
  const double toMs = 1000.0 / Frequency();
  const int64_t start = Now();
  for (size_t i = 0; i < records; ++i) {
    proto::WriteHookRecord(view, proto::kHookBlockSize, spec);
    const int64_t signalled = Now();
    SetEvent(ready);
    if (WaitForSingleObject(consumed, 5000) != WAIT_OBJECT_0) break;
    latencies.push_back((Now() - signalled) * toMs);
  }
  f = Summarise(latencies, (Now() - start) / Frequency(), records);
  SetEvent(stop);
  peer.Wait(5000);
  UnmapViewOfFile(view);
  for (HANDLE h : {mapping, ready, consumed, stop}) CloseHandle(h);
  return f;
}

Figures Relay(peers::HookWriter& hook, relay_tests::TestReceiver& receiver, const std::vector<uint8_t>& format,
              const std::vector<uint8_t>& data, size_t records, uint32_t stream) {
  proto::HookRecordSpec spec;
  spec.streamId = stream;
  spec.kind = proto::kHookOpen;
  spec.format = format.data();
  hook.Deliver(spec, nullptr, 10000);
  receiver.Take();
  spec.kind = proto::kHookData;
  spec.data = data.data();
  spec.dataLength = uint32_t(data.size());
  std::vector<int64_t> signalled;
  signalled.reserve(records);
  const int64_t start = Now();
  for (size_t i = 0; i < records; ++i) {
    int64_t at = 0;
    if (hook.Deliver(spec, nullptr, 10000, false, &at) != peers::HookWriter::Result::kConsumed) break;
    signalled.push_back(at);
  }
  const double seconds = (Now() - start) / Frequency();
  // The handled-at times of the data packets, in order, against the signals.
  std::vector<relay_tests::Packet> packets = receiver.Take();
  std::vector<double> latencies;
  const double toMs = 1000.0 / Frequency();
  size_t next = 0;
  for (const auto& p : packets) {
    if (p.kind != proto::kPacketData || next >= signalled.size()) continue;
    latencies.push_back((int64_t(p.handledAt) - signalled[next++]) * toMs);
  }
  spec.kind = proto::kHookClose;
  spec.data = nullptr;
  spec.dataLength = 0;
  hook.Deliver(spec, nullptr, 10000);
  return Summarise(latencies, seconds, records);
}

void Print(const char* what, size_t bytes, const Figures& f) {
  std::printf("%-7s %6zu B  %8.0f records/s  p50 %.3f ms  p99 %.3f ms%s\n", what, bytes, f.perSecond, f.p50, f.p99,
              f.lost ? "  (records not received!)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "floor-peer") return FloorPeer();
  const size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000;
  // One path alone (relay, floor, unarmed, no-recv), for a trace of its server requests.
  const std::string only = argc > 2 ? argv[2] : "";
  auto runs = [&](const char* path) { return only.empty() || only == path; };

  relay_tests::RelayFolder folder;
  auto receiver = std::make_unique<relay_tests::TestReceiver>();
  receiver->SetCountOnly(true);
  peers::HookWriter hook;
  peer_tests::ProgramProcess relay;
  if (!hook.Open() || !relay_tests::StartRelay(relay, folder, "idle")) {
    std::printf("cannot start the relay program\n");
    return 1;
  }
  HWND window = relay_tests::WaitForRelayWindow(20000);
  if (!window || relay_tests::SendTrell(window, 1, 0) != 1) {
    std::printf("the relay window did not come up\n");
    return 1;
  }
  const std::vector<uint8_t> format = PcmFormat();
  std::printf("%zu records of each size; latency from record-ready to the packet handled by the receiver\n",
              records);
  int failed = 0;
  for (size_t bytes : {size_t(4096), size_t(32768)}) {
    const std::vector<uint8_t> data(bytes, 0x11);
    Figures relayFigures, floorFigures;
    if (runs("relay")) Print("relay", bytes, relayFigures = Relay(hook, *receiver, format, data, records, uint32_t(bytes)));
    if (runs("floor")) Print("floor", bytes, floorFigures = Floor(format, data, records));
    if (only.empty())
      std::printf("ratio  relay/floor: %.1fx the time per record, p50 %.1fx, p99 %.1fx\n",
                  floorFigures.perSecond / relayFigures.perSecond, relayFigures.p50 / floorFigures.p50,
                  relayFigures.p99 / floorFigures.p99);
    if (relayFigures.lost) failed = 1;
    if (!only.empty()) break;  // one size is enough for a trace
  }
  // Where the time goes, 4 KB records, round trips: the relay's worker alone (not armed), the
  // whole path to the KelWave program, then armed with the window thread's handling but no
  // receiver to forward to.
  const std::vector<uint8_t> data(4096, 0x22);
  relay_tests::SendTrell(window, 2, 0);
  if (runs("unarmed")) Print("unarmed", data.size(), RoundTrips(hook, format, data, records));
  receiver.reset();
  relay_tests::SendTrell(window, 1, 0);
  if (runs("kelwave")) {
    // The receiver stand-in as its own program, writing what it gets into a WAV file.
    peer_tests::ProgramProcess kelwave;
    const std::wstring received = folder.File(L"kelwave.wav");
    if (kelwave.Start(relay_tests::ProgramFile(L"kelwave.exe"), L"kelwave.exe -file \"" + received + L"\"",
                      SW_SHOWNOACTIVATE)) {
      HWND kelwaveWindow = peer_tests::WaitForWindow(proto::kTitleKelWaveW, 10000);
      relay_tests::SendTrell(window, 1, 1);
      Print("kelwave", data.size(), RoundTrips(hook, format, data, records));
      if (kelwaveWindow) PostMessageW(kelwaveWindow, WM_CLOSE, 0, 0);
      kelwave.Wait(10000);
    }
  }
  relay_tests::SendTrell(window, 1, 1);  // no receiver any more: not connected
  if (runs("no-recv")) Print("no-recv", data.size(), RoundTrips(hook, format, data, records));
  PostMessageW(window, WM_CLOSE, 0, 0);
  relay.Wait(20000);
  return failed;
}
