/*
 * Turns the packet stream into a WAV file. The first usable format packet fixes the format and
 * writes a header with a zero data size. Later data packets are appended only while the latest
 * format equals that one. Arrival times drive a byte clock that counts a gap whenever data arrives
 * more than kGapLateness after the bytes so far say it was due. Finish rewrites the header with
 * the real data size and pads odd data to even length.
 */
#include "peers/kelwave/wave_receiver.h"

#include <cstdio>

#include "peers/wav_dest/wav_header.h"
#include "protocol/hook_record.h"

namespace kelwave {

void WaveReceiver::Packet(proto::PacketKind kind, const uint8_t* bytes, size_t size, int64_t arrival) {
  ++counts_.packets;
  switch (kind) {
    case proto::kPacketHello:
      ++counts_.hellos;
      return;
    case proto::kPacketClosed:
      ++counts_.closed;
      started_ = false;  // the next stream's clock starts with its first data
      return;
    case proto::kPacketFormat: {
      ++counts_.formats;
      latest_.assign(bytes, bytes + size);
      // A format is fixed only once, and only from a packet of at least 18 bytes, which
      // ReadWaveFormatFields reads.
      if (!format_.empty() || size < 18) return;
      const proto::WaveFormatFields f = proto::ReadWaveFormatFields(bytes);
      const uint32_t fmt = wav::FmtChunkBytes(f.formatTag, f.cbSize, static_cast<uint32_t>(size));
      if (fmt == 0 || f.avgBytesPerSec == 0) return;
      format_ = latest_;
      fmtBytes_ = fmt;
      bytesPerSecond_ = f.avgBytesPerSec;
      const std::vector<uint8_t> header = wav::Header(format_.data(), fmtBytes_, 0);
      ok_ = file_->Write(header.data(), header.size()) && ok_;
      return;
    }
    case proto::kPacketData:
      break;
  }
  ++counts_.dataPackets;
  // Data after a format change is dropped until the first format comes back.
  if (format_.empty() || latest_ != format_) {
    ++counts_.droppedPackets;
    return;
  }
  if (!started_) {
    started_ = true;
    clockStart_ = arrival;
    clockBytes_ = 0;
  } else {
    // Example: at 176400 bytes per second, 88200 bytes since clockStart_ are due 5000000 arrival
    // units later.
    const int64_t due = clockStart_ + static_cast<int64_t>(clockBytes_ * 10000000 / bytesPerSecond_);
    if (arrival - due > kGapLateness) {
      ++counts_.gaps;
      clockStart_ = arrival;
      clockBytes_ = 0;
    }
  }
  clockBytes_ += size;
  ok_ = file_->Write(bytes, size) && ok_;
  counts_.dataBytes += size;
}

bool WaveReceiver::Finish() {
  if (format_.empty()) return ok_;
  const std::vector<uint8_t> header = wav::Header(format_.data(), fmtBytes_, counts_.dataBytes);
  if (!file_->Seek(0) || !file_->Write(header.data(), header.size())) return false;
  // The pad byte follows the data and is not counted in the data size written to the header.
  if (counts_.dataBytes & 1u) {
    const uint8_t pad = 0;
    if (!file_->Seek(header.size() + counts_.dataBytes) || !file_->Write(&pad, 1)) return false;
  }
  return ok_;
}

std::string WaveReceiver::Report() const {
  char text[512];
  const proto::WaveFormatFields f =
      format_.size() >= 18 ? proto::ReadWaveFormatFields(format_.data()) : proto::WaveFormatFields();
  std::snprintf(text, sizeof text,
                "packets %llu\nhellos %llu\nformats %llu\ndata_packets %llu\ndata_bytes %llu\nclosed %llu\n"
                "dropped %llu\ngaps %llu\nformat %u %u %u %u\n",
                (unsigned long long)counts_.packets, (unsigned long long)counts_.hellos,
                (unsigned long long)counts_.formats, (unsigned long long)counts_.dataPackets,
                (unsigned long long)counts_.dataBytes, (unsigned long long)counts_.closed,
                (unsigned long long)counts_.droppedPackets, (unsigned long long)counts_.gaps,
                unsigned(f.formatTag), unsigned(f.channels), unsigned(f.samplesPerSec), unsigned(f.bitsPerSample));
  return text;
}

}  // namespace kelwave
