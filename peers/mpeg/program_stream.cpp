/*
 * Builds MPEG-2 program streams and MPEG-1 system streams byte by byte. WritePackHeader and
 * PutTimeStamp encode the clock fields, and ReadPackScr and GetTimeStamp decode them again.
 * ProgramStreamMuxer needs a Reset before use, which fixes the streams and clears the clock, the
 * system header flag and the LPCM frame counter. AddVideo and AddAudio cut each access unit into
 * pieces that fit one pack. Pack then writes the pack header, the system header once, and one PES
 * packet, and advances next_scr27_. SwapBytes16 turns little-endian PCM into the big-endian order
 * the LPCM path expects.
 */
#include "peers/mpeg/program_stream.h"

#include <algorithm>

#include "peers/codec/bit_writer.h"

namespace mpeg {

// Reset treats -1 as unsupported, so only these four rates can be muxed as LPCM.
int LpcmRateIndex(int sample_rate) {
  switch (sample_rate) {
    case 48000: return 0;
    case 96000: return 1;
    case 44100: return 2;
    case 32000: return 3;
    default: return -1;
  }
}

void WritePackHeader(uint64_t scr27, uint32_t mux_rate, std::vector<uint8_t>* out, bool mpeg1) {
  // The 27 MHz value splits into a 90 kHz base, wrapped to 33 bits, and a 0..299 extension:
  // 27,000,150 gives base 90000 and extension 150.
  const uint64_t base = (scr27 / 300) & ((uint64_t{1} << 33) - 1);
  const uint32_t ext = static_cast<uint32_t>(scr27 % 300);
  BitWriter b(out);
  b.StartCode(kPackStartCode);
  if (mpeg1) {
    b.Put(2, 4);  // '0010'
    b.Put(static_cast<uint32_t>(base >> 30) & 7, 3);
    b.Put(1, 1);
    b.Put(static_cast<uint32_t>(base >> 15) & 0x7FFF, 15);
    b.Put(1, 1);
    b.Put(static_cast<uint32_t>(base) & 0x7FFF, 15);
    b.Put(1, 1);
    b.Put(1, 1);
    b.Put(mux_rate & 0x3FFFFF, 22);
    b.Put(1, 1);
    return;
  }
  b.Put(1, 2);  // '01': MPEG-2
  b.Put(static_cast<uint32_t>(base >> 30) & 7, 3);
  b.Put(1, 1);
  b.Put(static_cast<uint32_t>(base >> 15) & 0x7FFF, 15);
  b.Put(1, 1);
  b.Put(static_cast<uint32_t>(base) & 0x7FFF, 15);
  b.Put(1, 1);
  b.Put(ext, 9);
  b.Put(1, 1);
  b.Put(mux_rate & 0x3FFFFF, 22);
  b.Put(3, 2);     // markers
  b.Put(0x1F, 5);  // reserved
  // Without stuffing the MPEG-2 header is always 14 bytes, which the payload room in AddVideo and
  // AddAudio assumes.
  b.Put(0, 3);     // pack_stuffing_length
}

// A 33-bit 90 kHz time stamp as packs carry it: 3 + 15 + 15 bits, a marker bit after the
// first two parts.
static uint64_t ReadTimeStamp(BitReader& r) {
  uint64_t base = uint64_t{r.Get(3)} << 30;
  r.Skip(1);
  base |= uint64_t{r.Get(15)} << 15;
  r.Skip(1);
  return base | r.Get(15);
}

bool ReadPackScr(const uint8_t* p, size_t size, uint64_t* scr27) {
  if (size < 12 || p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != kPackStartCode) return false;
  // A top nibble of '0010' with a set low bit marks MPEG-1. The clock's marker bits are checked as
  // well, so a damaged header returns false instead of a wrong clock.
  if ((p[4] & 0xF1) == 0x21) {  // MPEG-1
    if ((p[6] & 1) == 0 || (p[8] & 1) == 0) return false;
    BitReader r(p + 4, 5);
    r.Skip(4);
    *scr27 = ReadTimeStamp(r) * 300;
    return true;
  }
  if (size < 14) return false;
  // MPEG-2 needs the '01' prefix and the marker bits in bytes 4, 6, 8 and 9. The reader then takes
  // the 33-bit base, skips a marker and reads the 9-bit extension.
  if ((p[4] & 0xC4) != 0x44 || (p[6] & 4) == 0 || (p[8] & 4) == 0 || (p[9] & 1) == 0) return false;
  BitReader r(p + 4, 6);
  r.Skip(2);
  const uint64_t base = ReadTimeStamp(r);
  r.Skip(1);
  const uint32_t ext = r.Get(9);
  *scr27 = base * 300 + ext;
  return true;
}

void WriteProgramEnd(std::vector<uint8_t>* out) {
  const uint8_t end[4] = {0, 0, 1, kProgramEndCode};
  out->insert(out->end(), end, end + 4);
}

// Each of the 3-, 15- and 15-bit parts is followed by a marker bit set to 1, and the prefix goes
// in the top nibble. GetTimeStamp reverses this and ignores the prefix and markers.
void PutTimeStamp(uint8_t prefix, uint64_t ts, uint8_t* f) {
  ts &= (uint64_t{1} << 33) - 1;
  f[0] = static_cast<uint8_t>((prefix << 4) | ((ts >> 29) & 0x0E) | 1);
  f[1] = static_cast<uint8_t>(ts >> 22);
  f[2] = static_cast<uint8_t>(((ts >> 14) & 0xFE) | 1);
  f[3] = static_cast<uint8_t>(ts >> 7);
  f[4] = static_cast<uint8_t>(((ts << 1) & 0xFE) | 1);
}

uint64_t GetTimeStamp(const uint8_t* f) {
  return (uint64_t{f[0] & 0x0Eu} << 29) | (uint64_t{f[1]} << 22) | (uint64_t{f[2] & 0xFEu} << 14) |
         (uint64_t{f[3]} << 7) | (f[4] >> 1);
}

// Audio is on only with a channel count and either MPEG frames, or LPCM at a supported rate in an
// MPEG-2 program stream. Otherwise AddAudio writes nothing.
void ProgramStreamMuxer::Reset(bool video, const AudioFormat* audio, bool mpeg1_system) {
  video_ = video;
  mpeg1_ = mpeg1_system;
  audio_on_ = audio != nullptr && audio->channels > 0 &&
              (audio->mpeg || (!mpeg1_system && LpcmRateIndex(audio->sample_rate) >= 0));
  if (audio_on_) audio_ = *audio;
  system_header_written_ = false;
  next_scr27_ = 0;
  lpcm_frame_ = 0;
}

void ProgramStreamMuxer::Pack(uint8_t stream_id, int64_t arrival_100ns, bool has_pts, uint64_t pts90,
                              bool aligned, const uint8_t* extra, size_t extra_size,
                              const uint8_t* payload, size_t size, std::vector<uint8_t>* out) {
  const size_t start = out->size();
  // The clock never goes back, and moves on at least by the time the previous pack took at
  // the mux rate.
  const uint64_t arrival27 = arrival_100ns > 0 ? static_cast<uint64_t>(arrival_100ns) * 27 / 10 : 0;
  const uint64_t scr = std::max(next_scr27_, arrival27);
  WritePackHeader(scr, kMuxRate, out, mpeg1_);

  if (!system_header_written_) {
    system_header_written_ = true;
    std::vector<uint8_t> body;
    BitWriter b(&body);
    b.Put(1, 1);
    b.Put(kMuxRate & 0x3FFFFF, 22);  // rate_bound
    b.Put(1, 1);
    b.Put(audio_on_ ? 1 : 0, 6);     // audio_bound
    b.Put(0, 1);                     // fixed_flag
    b.Put(0, 1);                     // CSPS_flag
    b.Put(0, 1);                     // system_audio_lock_flag
    b.Put(0, 1);                     // system_video_lock_flag
    b.Put(1, 1);
    b.Put(video_ ? 1 : 0, 5);        // video_bound
    b.Put(0, 1);                     // packet_rate_restriction_flag
    b.Put(0x7F, 7);                  // reserved
    if (video_) {
      b.Put(kVideoStreamId, 8);
      b.Put(3, 2);
      b.Put(1, 1);     // buffer bound scale: 1024 bytes
      b.Put(2048, 13);  // 2 MB
    }
    if (audio_on_) {
      b.Put(audio_.mpeg ? kAudioStreamId : kPrivateStream1, 8);
      b.Put(3, 2);
      b.Put(0, 1);      // scale: 128 bytes
      b.Put(512, 13);   // 64 KB
    }
    b.AlignZero();  // whole bytes already: hands them all to body
    const uint8_t head[6] = {0, 0, 1, kSystemHeaderCode, static_cast<uint8_t>(body.size() >> 8),
                             static_cast<uint8_t>(body.size())};
    out->insert(out->end(), head, head + 6);
    out->insert(out->end(), body.begin(), body.end());
  }

  // MPEG-1 packets have no flags or header length byte. packet_length counts the five-byte stamp
  // or the single 0x0F byte, the extra bytes and the payload.
  if (mpeg1_) {
    // MPEG-1 packet: the time stamp (or 0x0F for none) right after the length.
    const size_t packet_length = (has_pts ? 5 : 1) + extra_size + size;
    const uint8_t head[6] = {0, 0, 1, stream_id, static_cast<uint8_t>(packet_length >> 8),
                             static_cast<uint8_t>(packet_length)};
    out->insert(out->end(), head, head + 6);
    if (has_pts) {
      uint8_t field[5];
      PutTimeStamp(2, pts90, field);
      out->insert(out->end(), field, field + 5);
    } else {
      out->push_back(0x0F);
    }
  } else {
  // packet_length counts the two flag bytes and the header length byte, the optional PTS, the
  // extra bytes and the payload. Alignment is flagged only where the caller says a unit starts.
  const size_t header_data = has_pts ? 5 : 0;
  const size_t packet_length = 3 + header_data + extra_size + size;
  const uint8_t head[9] = {0, 0, 1, stream_id, static_cast<uint8_t>(packet_length >> 8),
                           static_cast<uint8_t>(packet_length),
                           static_cast<uint8_t>(0x80 | (aligned ? 0x04 : 0)),  // '10', alignment
                           static_cast<uint8_t>(has_pts ? 0x80 : 0x00),       // PTS only
                           static_cast<uint8_t>(header_data)};
  out->insert(out->end(), head, head + 9);
  if (has_pts) {
    uint8_t field[5];
    PutTimeStamp(2, pts90, field);
    out->insert(out->end(), field, field + 5);
  }
  }
  if (extra_size) out->insert(out->end(), extra, extra + extra_size);
  out->insert(out->end(), payload, payload + size);
  // The clock advances by the pack's duration at 50,000,000 bytes/s. A full 2048-byte pack adds
  // 2048 × 27,000,000 / 50,000,000 = 1105 ticks after truncation.
  next_scr27_ = scr + static_cast<uint64_t>(out->size() - start) * 27000000 / (uint64_t{kMuxRate} * 50);
}

void ProgramStreamMuxer::AddVideo(const uint8_t* data, size_t size, int64_t time, std::vector<uint8_t>* out) {
  if (!video_ || size == 0) return;
  const uint64_t pts = static_cast<uint64_t>(To90k(time) + kPresentationDelay90k);
  // Pack header 14, PES header 9, PTS 5; the system header only in the first pack, whose
  // payload is smaller by that much.
  const size_t room = kPackSize - 14 - 9 - 5 - (system_header_written_ ? 0 : 32);
  // room is fixed when the call starts: 2020 bytes, or 1988 while the system header is still due,
  // so every piece of that first picture uses the smaller size. Only the first piece carries the
  // PTS and the alignment flag.
  size_t done = 0;
  while (done < size) {
    const size_t n = std::min(room, size - done);
    Pack(kVideoStreamId, time, done == 0, pts, done == 0, nullptr, 0, data + done, n, out);
    done += n;
  }
}

void ProgramStreamMuxer::AddAudio(const uint8_t* data, size_t size, int64_t time, std::vector<uint8_t>* out) {
  if (!audio_on_) return;
  if (audio_.mpeg) {
    // Frames as they come, stamped with the time of the first; a large piece goes in several
    // packets, only the first stamped.
    const uint64_t pts = static_cast<uint64_t>(To90k(time) + kPresentationDelay90k);
    const size_t room = kPackSize - 14 - 9 - 5 - (system_header_written_ ? 0 : 32);
    size_t done = 0;
    while (done < size) {
      const size_t n = std::min(room, size - done);
      Pack(kAudioStreamId, time, done == 0, pts, done == 0, nullptr, 0, data + done, n, out);
      done += n;
    }
    return;
  }
  // Input is trimmed to whole frames of 2 bytes per channel. A trailing partial frame is dropped,
  // and less than one frame writes nothing.
  const size_t frame = static_cast<size_t>(audio_.channels) * 2;
  size -= size % frame;
  if (size == 0) return;
  // The 7 are the sub-stream and LPCM header bytes. For stereo (4-byte frames) room is 2013,
  // giving 2012-byte chunks, or 1980 while the system header is due.
  const size_t room = kPackSize - 14 - 9 - 5 - 7 - (system_header_written_ ? 0 : 32);
  const size_t chunk = room - room % frame;
  const uint64_t bytes_per_second = static_cast<uint64_t>(audio_.sample_rate) * frame;
  size_t done = 0;
  while (done < size) {
    // Each chunk's time is offset by its byte position. At 48000 Hz stereo (192,000 bytes/s), the
    // second 2012-byte chunk starts 2012 × 10,000,000 / 192,000 = 104,791 units later.
    const size_t n = std::min(chunk, size - done);
    // Each packet is stamped with the time of its first sample.
    const int64_t t = time + static_cast<int64_t>(static_cast<uint64_t>(done) * 10000000 / bytes_per_second);
    const uint64_t pts = static_cast<uint64_t>(To90k(t) + kPresentationDelay90k);
    // Sub-stream id, one audio frame starting right after the pointer, then the LPCM header:
    // frame number, 16-bit / rate / channels - 1, dynamic range control off.
    const uint8_t extra[7] = {kLpcmSubstream,
                              1,
                              0,
                              4,
                              static_cast<uint8_t>(lpcm_frame_ & 0x1F),
                              static_cast<uint8_t>((LpcmRateIndex(audio_.sample_rate) << 4) |
                                                   (audio_.channels - 1)),
                              0x80};
    lpcm_frame_ = static_cast<uint8_t>((lpcm_frame_ + 1) % 20);
    Pack(kPrivateStream1, t, true, pts, true, extra, sizeof extra, data + done, n, out);
    done += n;
  }
}

}  // namespace mpeg

namespace mpeg {
// in and out may be the same buffer, since the first byte is saved before being overwritten. An
// odd last byte is left untouched.
void SwapBytes16(const uint8_t* in, uint8_t* out, size_t size) {
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t lo = in[i];
    out[i] = in[i + 1];
    out[i + 1] = lo;
  }
}
}  // namespace mpeg
