/*
 * Joins two ASF inputs by opening both with AsfReader and checking that their stream lists match
 * in count, number, kind and format. It then builds one AsfMux stream spec for each stream kept.
 * Objects of the first input go to the muxer with their own times, and those of the second with
 * their times moved by the first input's end. Both reads share one callback whose captured state
 * (input, shift, end) is switched between them. The muxer's bytes reach the sink as they are
 * produced. Once End succeeds, the header is written again at offset 0, so the sink must be able
 * to seek.
 */
#include "peers/clipweld/asf_join.h"

#include <algorithm>

#include "peers/asf_writer/asf_mux.h"

namespace clipweld {

namespace {

// One second in the 100-ns units that ASF object times and durations use.
constexpr int64_t kSecond = 10000000;

JoinResult Failed(JoinResult::Failure failure, const std::string& error) {
  JoinResult r;
  r.failure = failure;
  r.error = error;
  return r;
}

// Streams match only when their number, kind and format bytes all agree; bitrate and frame time
// are not compared.
bool SameStream(const AsfStream& a, const AsfStream& b) {
  return a.number == b.number && a.video == b.video && a.format == b.format;
}

// How long an object lasts: a frame's time, or the audio bytes' time.
int64_t Duration(const AsfStream& s, size_t bytes) {
  // Video objects last one frame. Audio lasts its byte count over the byte rate, e.g. 4000 bytes
  // at 16000 bytes/s gives 4000 * 10000000 / 16000 = 2500000 (0.25 s). A zero byte rate gives 0
  // rather than a division by zero.
  if (s.video) return s.avgTimePerFrame;
  return s.avgBytesPerSecond ? static_cast<int64_t>(bytes) * kSecond / s.avgBytesPerSecond : 0;
}

}  // namespace

JoinResult JoinAsf(ByteSource* first, ByteSource* second, ByteSink* out, bool keepAudio) {
  AsfReader one(first), two(second);
  if (!one.Open()) return Failed(JoinResult::kFirstInput, "input 1: " + one.Error());
  if (!two.Open()) return Failed(JoinResult::kSecondInput, "input 2: " + two.Error());
  const std::vector<AsfStream>& streams = one.Info().streams;
  if (streams.size() != two.Info().streams.size())
    return Failed(JoinResult::kDifferentStreams, "the inputs have different numbers of streams");
  for (size_t i = 0; i < streams.size(); ++i)
    if (!SameStream(streams[i], two.Info().streams[i]))
      return Failed(JoinResult::kDifferentStreams,
                    "stream " + std::to_string(streams[i].number) + " differs between the inputs");

  // The streams written, and where each input stream goes (-1: left out).
  std::vector<AsfStreamSpec> specs;
  // target maps an input stream's index to its index in specs, so the muxer's stream indexes stay
  // dense when audio streams are dropped.
  std::vector<int> target(streams.size(), -1);
  for (size_t i = 0; i < streams.size(); ++i) {
    const AsfStream& s = streams[i];
    if (!s.video && !keepAudio) continue;
    AsfStreamSpec spec;
    spec.number = s.number;
    spec.video = s.video;
    spec.format = s.format;
    // Without a bitrate from the extended properties, the format's byte rate times 8 is used, e.g.
    // 16000 bytes/s gives 128000 bit/s.
    spec.bitrate = s.bitrate ? s.bitrate : s.avgBytesPerSecond * 8;
    spec.avgTimePerFrame = s.avgTimePerFrame;
    target[i] = static_cast<int>(specs.size());
    specs.push_back(spec);
  }
  // Reached when keepAudio is false and the inputs hold only audio streams.
  if (specs.empty()) return Failed(JoinResult::kDifferentStreams, "no stream left to write");

  JoinResult result;
  AsfMux mux;
  bool sinkFailed = false;
  // The sink callback records whether the failure came from the sink, so a failed Begin is
  // reported as an output error only then, and as an unwritable stream set otherwise.
  if (!mux.Begin(specs, one.Info().fileId, one.Info().creationTime, true,
                 [&](const uint8_t* data, size_t size) {
                   if (out->Write(data, size)) return true;
                   sinkFailed = true;
                   return false;
                 }))
    return Failed(sinkFailed ? JoinResult::kOutput : JoinResult::kDifferentStreams,
                  sinkFailed ? "cannot write the output" : "the streams cannot be written as ASF");

  // The latest object end (time plus duration) seen in the first input; shift stays 0 while that
  // input is read.
  int64_t end = 0;  // of the first input's content
  int64_t shift = 0;
  int input = 0;
  bool addFailed = false;
  // Shared by both reads; a stream left out returns true so reading goes on. Returning false stops
  // ReadObjects without an error, so addFailed is checked after each read.
  auto add = [&](const AsfObject& o) {
    const int to = target[o.stream];
    if (to < 0) return true;
    const int64_t duration = Duration(streams[o.stream], o.data.size());
    if (input == 0) end = std::max(end, o.time + duration);
    if (!mux.Add(static_cast<size_t>(to), o.data.data(), static_cast<uint32_t>(o.data.size()), o.time + shift,
                 duration, o.key)) {
      addFailed = true;  // stops the reading
      return false;
    }
    ++result.objects[input];
    return true;
  };
  if (!one.ReadObjects(add))
    return Failed(JoinResult::kFirstInput, "input 1: " + one.Error());
  if (addFailed) return Failed(JoinResult::kOutput, "cannot write the output");

  // The second input starts where the first ends: the end of its last object, or the duration
  // its header states when that is a little later (objects whose length the file does not say).
  const int64_t stated = static_cast<int64_t>(one.Info().playDuration) - static_cast<int64_t>(one.Info().prerollMs) * 10000;
  shift = end;
  // The stated figure wins only when it is later by under ten seconds, e.g. end 59.9 s and stated
  // 60.0 s gives shift 60.0 s, while a stated 75 s is ignored and 59.9 s is kept.
  if (stated > end && stated - end < 10 * kSecond) shift = stated;
  result.offset = shift;
  input = 1;
  if (!two.ReadObjects(add))
    return Failed(JoinResult::kSecondInput, "input 2: " + two.Error());
  if (addFailed || !mux.End()) return Failed(JoinResult::kOutput, "cannot write the output");
  // The header's figures are final only after End has seen every object, so it is written last,
  // over the start of the output.
  const std::vector<uint8_t> header = mux.Header();
  if (!out->Seek(0) || !out->Write(header.data(), header.size()))
    return Failed(JoinResult::kOutput, "cannot write the output's header");
  return result;
}

}  // namespace clipweld
