/*
 * Encodes uncompressed frames to MPEG video. GetOutputType codes a blank key picture to obtain the
 * sequence header that the output type carries. OnStreamStart fixes the input format, the coding
 * and the encoder for the run. ProcessSample places each frame on a grid of source frame times by
 * its start time, fills skipped slots with repeats and drops a second frame for a slot, then
 * CodeAndDeliver codes and stamps each picture. Bit rate and stream type come from the committed
 * module parameters, and the run's counts are published as figures, zeroed at start and set at
 * stop.
 */
#include "peers/mpeg/video_encoder.h"

#include <dvdmedia.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/i420_video.h"
#include "peers/dshow_base/media_type.h"
#include "peers/dshow_base/module.h"
#include "peers/mpeg/mpeg_types.h"
#include "peers/mpeg/video_coding.h"
#include "peers/codec/mpeg2_video.h"

const CLSID CLSID_StandInMpeg2VideoEncoder = {
    0x5c1e3b41, 0x7a0d, 0x4c55, {0x9e, 0x3b, 0x2a, 0x6f, 0x0d, 0x7c, 0x8e, 0x11}};

namespace {

const wchar_t kName[] = L"MainConcept MPEG-2 Video Encoder";

// The initial bounds lie on either side of every rate the recorder asks for (up to 6 Mbit/s),
// so its "lower a bound above the rate" and "raise a bound below it" both take effect.
enum { kMin, kMax, kRate, kStreamType, kPictures, kRepeated, kDropped, kParamCount };
const ModuleParam kParams[kParamCount] = {
    {&kVideoParamMinBitrate, L"min_bitrate", VT_I4, 12000000, 0, 200000000, false},
    {&kVideoParamMaxBitrate, L"max_bitrate", VT_I4, 1000000, 0, 200000000, false},
    {&kVideoParamBitrate, L"bitrate", VT_I4, 4000000, 10000, 200000000, false},
    {&kVideoParamStreamType, L"stream_type", VT_I4, 0, 0, 1, false},
    {&kVideoFigurePictures, L"pictures", VT_I4, 0, 0, 1e18, true},
    {&kVideoFigureRepeated, L"repeated", VT_I4, 0, 0, 1e18, true},
    {&kVideoFigureDropped, L"dropped", VT_I4, 0, 0, 1e18, true},
};

// A gap longer than this (a source that stalled) is left as it is instead of filled.
constexpr int64_t kMaxRepeatSlots = 300;
// The bytes of a coded key picture before its group header: the sequence header (and its
// extension), which the output type carries.
size_t SequenceHeaderSize(const std::vector<uint8_t>& coded) {
  // The search starts at 4 so the start code at the very front of the picture is not taken. The
  // header ends where the first group start code (00 00 01 B8) begins, and if none is found the
  // whole coded picture is kept.
  for (size_t i = 4; i + 3 < coded.size(); ++i)
    if (coded[i] == 0 && coded[i + 1] == 0 && coded[i + 2] == 1 && coded[i + 3] == 0xB8) return i;
  return coded.size();
}

}  // namespace

VideoEncoderFilter::VideoEncoderFilter()
    : dsb::TransformFilter(CLSID_StandInMpeg2VideoEncoder, kName, L"Input", L"Output"),
      ModuleConfigImpl(kName, kParams, kParamCount) {}

HRESULT VideoEncoderFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) VideoEncoderFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

HRESULT VideoEncoderFilter::QueryExtra(REFIID iid, void** out) {
  if (QueryModuleConfig(iid, out)) return S_OK;
  return dsb::TransformFilter::QueryExtra(iid, out);
}

// Planar I420 is recognised by the shared helper and counts as 12 bits a pixel. RGB needs a
// subtype that agrees with biBitCount, uncompressed BI_RGB, a positive width and a non-zero
// height. The last line limits any frame to 4096 × 2800.
bool VideoEncoderFilter::ReadInput(const AM_MEDIA_TYPE& mt, InputFormat* f) {
  if (mt.majortype != MEDIATYPE_Video || mt.formattype != FORMAT_VideoInfo || !mt.pbFormat ||
      mt.cbFormat < sizeof(VIDEOINFOHEADER))
    return false;
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
  const BITMAPINFOHEADER& bih = vih->bmiHeader;
  int bits = 0;
  if (dsb::I420VideoInfo(mt)) {
    bits = 12;
  } else {
    if (mt.subtype == MEDIASUBTYPE_RGB24 && bih.biBitCount == 24) bits = 24;
    if (mt.subtype == MEDIASUBTYPE_RGB32 && bih.biBitCount == 32) bits = 32;
    if (bits == 0 || bih.biCompression != BI_RGB || bih.biWidth <= 0 || bih.biHeight == 0) return false;
  }
  f->width = bih.biWidth;
  // A negative biHeight marks top-down rows. For example, -480 gives height 480 with bottom_up
  // false.
  f->height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
  f->bits = bits;
  f->bottom_up = bits != 12 && bih.biHeight > 0;  // YUV rows run top-down
  f->frame_time = vih->AvgTimePerFrame;
  return f->width <= 4096 && f->height <= 2800;
}

HRESULT VideoEncoderFilter::CheckInputType(const AM_MEDIA_TYPE& in) {
  InputFormat f;
  return ReadInput(in, &f) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT VideoEncoderFilter::GetInputType(int index, AM_MEDIA_TYPE* mt) {
  return dsb::I420InputType(index, mt);
}

// Reads the committed target rate and stream type, where 1 selects MPEG-1, so a change to either
// takes effect the next time this is called.
VideoEncoderFilter::Coding VideoEncoderFilter::ChooseCoding(const InputFormat& f) {
  const mpeg::VideoCoding v = mpeg::ChooseVideoCoding(f.width, f.height, f.frame_time,
                                                      static_cast<uint32_t>(Committed(kRate)),
                                                      Committed(kStreamType) == 1);
  Coding c;
  c.config = v.config;
  c.repeat = v.repeat;
  return c;
}

HRESULT VideoEncoderFilter::GetOutputType(int index, AM_MEDIA_TYPE* out) {
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  InputFormat f;
  if (!ReadInput(Input().CurrentType(), &f)) return VFW_S_NO_MORE_ITEMS;
  const Coding c = ChooseCoding(f);
  // The sequence header as the first key picture carries it.
  mpeg::VideoEncoder probe;
  mpeg::YuvPicture blank;
  std::vector<uint8_t> header;
  if (!probe.Configure(c.config) || !blank.Allocate(f.width, f.height)) return E_OUTOFMEMORY;
  probe.Encode(blank, true, &header);
  const size_t header_size = SequenceHeaderSize(header);
  header.resize(header_size);
  dsb::MediaType mt;
  VIDEOINFOHEADER* hdr = nullptr;
  if (c.config.mpeg1) {
    // The format block ends exactly after the header bytes, and cbSequenceHeader tells readers how
    // many there are.
    const size_t size = offsetof(MPEG1VIDEOINFO, bSequenceHeader) + header.size();
    auto* info = reinterpret_cast<MPEG1VIDEOINFO*>(mt.AllocFormat(FORMAT_MPEGVideo, static_cast<ULONG>(size)));
    if (!info) return E_OUTOFMEMORY;
    mt->subtype = MEDIASUBTYPE_MPEG1Payload;
    info->cbSequenceHeader = static_cast<DWORD>(header.size());
    std::memcpy(info->bSequenceHeader, header.data(), header.size());
    hdr = &info->hdr;
  } else {
    const size_t size = offsetof(MPEG2VIDEOINFO, dwSequenceHeader) + header.size();
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(mt.AllocFormat(kFormatMpeg2Video, static_cast<ULONG>(size)));
    if (!info) return E_OUTOFMEMORY;
    mt->subtype = kSubtypeMpeg2Video;
    info->dwProfile = 4;  // main
    info->dwLevel = 4;    // high
    info->cbSequenceHeader = static_cast<DWORD>(header.size());
    std::memcpy(info->dwSequenceHeader, header.data(), header.size());
    // VIDEOINFOHEADER2 starts like VIDEOINFOHEADER up to the fields set below.
    info->hdr.dwPictAspectRatioX = static_cast<DWORD>(f.width);
    info->hdr.dwPictAspectRatioY = static_cast<DWORD>(f.height);
    info->hdr.rcSource = {0, 0, f.width, f.height};
    info->hdr.rcTarget = info->hdr.rcSource;
    info->hdr.dwBitRate = c.config.bit_rate;
    // Example: a coded rate of 30000/1001 gives 1e7 × 1001 / 30000 = 333,666.67, which rounds to
    // 333,667.
    info->hdr.AvgTimePerFrame = static_cast<REFERENCE_TIME>(std::llround(1e7 * c.config.rate.den / c.config.rate.num));
    info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->hdr.bmiHeader.biWidth = f.width;
    info->hdr.bmiHeader.biHeight = f.height;
    info->hdr.bmiHeader.biCompression = MAKEFOURCC('M', 'P', 'G', '2');
  }
  mt->majortype = MEDIATYPE_Video;
  mt->bFixedSizeSamples = FALSE;
  mt->bTemporalCompression = TRUE;
  mt->lSampleSize = 0;
  // hdr is set only on the MPEG-1 path. The MPEG-2 fields were filled above through info->hdr.
  if (hdr) {
    hdr->rcSource = {0, 0, f.width, f.height};
    hdr->rcTarget = hdr->rcSource;
    hdr->dwBitRate = c.config.bit_rate;
    hdr->AvgTimePerFrame = static_cast<REFERENCE_TIME>(std::llround(1e7 * c.config.rate.den / c.config.rate.num));
    hdr->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    hdr->bmiHeader.biWidth = f.width;
    hdr->bmiHeader.biHeight = f.height;
  }
  return dsb::CopyMediaType(*out, mt.Get());
}

// Only the frame size is compared. Because f.height is always positive, an output type with a
// negative biHeight is refused.
HRESULT VideoEncoderFilter::CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) {
  InputFormat f;
  if (!ReadInput(in, &f)) return VFW_E_TYPE_NOT_ACCEPTED;
  if (out.majortype != MEDIATYPE_Video || !out.pbFormat) return VFW_E_TYPE_NOT_ACCEPTED;
  const BITMAPINFOHEADER* bih = nullptr;
  if (out.subtype == kSubtypeMpeg2Video && out.formattype == kFormatMpeg2Video &&
      out.cbFormat >= sizeof(MPEG2VIDEOINFO))
    bih = &reinterpret_cast<const MPEG2VIDEOINFO*>(out.pbFormat)->hdr.bmiHeader;
  if (out.subtype == MEDIASUBTYPE_MPEG1Payload && out.formattype == FORMAT_MPEGVideo &&
      out.cbFormat >= sizeof(MPEG1VIDEOINFO))
    bih = &reinterpret_cast<const MPEG1VIDEOINFO*>(out.pbFormat)->hdr.bmiHeader;
  if (!bih || bih->biWidth != f.width || bih->biHeight != f.height) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT VideoEncoderFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  InputFormat f;
  if (!ReadInput(Input().CurrentType(), &f)) return VFW_E_TYPE_NOT_ACCEPTED;
  ALLOCATOR_PROPERTIES want = *request, got;
  want.cBuffers = want.cBuffers > 2 ? want.cBuffers : 2;
  // The buffer must hold the largest coded picture plus 4096 bytes. Anything smaller fails the
  // connection, since CodeAndDeliver rejects a picture that does not fit its buffer.
  const long frame = static_cast<long>(mpeg::MaxCodedFrameSize(f.width, f.height) + 4096);
  want.cbBuffer = want.cbBuffer > frame ? want.cbBuffer : frame;
  if (want.cbAlign <= 0) want.cbAlign = 1;
  HRESULT hr = allocator->SetProperties(&want, &got);
  if (FAILED(hr)) return hr;
  return got.cbBuffer >= frame ? S_OK : E_FAIL;
}

// Re-reads the input type and the settings at each start, so parameter changes made while stopped
// apply to the next run.
HRESULT VideoEncoderFilter::OnStreamStart() {
  if (!Input().IsConnected()) return S_OK;
  if (!ReadInput(Input().CurrentType(), &input_)) return VFW_E_NOT_CONNECTED;
  coding_ = ChooseCoding(input_);
  // Example: a coded rate of 25/1 gives 400,000 units a picture.
  picture_time_ = 1e7 * coding_.config.rate.den / coding_.config.rate.num;
  if (!yuv_.Allocate(input_.width, input_.height) || !encoder_.Configure(coding_.config))
    return E_OUTOFMEMORY;
  have_previous_ = false;
  last_slot_ = 0;
  pictures_ = repeated_ = dropped_ = bytes_ = key_pictures_ = 0;
  quantiser_sum_ = 0;
  SetFigure(kPictures, 0);
  SetFigure(kRepeated, 0);
  SetFigure(kDropped, 0);
  return S_OK;
}

void VideoEncoderFilter::OnStreamStop() {
  SetFigure(kPictures, static_cast<double>(pictures_));
  SetFigure(kRepeated, static_cast<double>(repeated_));
  SetFigure(kDropped, static_cast<double>(dropped_));
  // Repeats carry no quantiser, so the mean divides only by the pictures that were actually coded.
  const long long coded = pictures_ - repeated_;
  dsb::DebugLog(L"%ls: %ls %dx%d at %u/%u fps, target %u bit/s: %lld pictures (%lld key, %lld "
                L"repeated, %lld dropped), %lld bytes, mean quantiser %.1f",
                kName, coding_.config.mpeg1 ? L"MPEG-1" : L"MPEG-2", input_.width, input_.height,
                coding_.config.rate.num, coding_.config.rate.den, coding_.config.bit_rate, pictures_,
                key_pictures_, repeated_, dropped_, bytes_, coded > 0 ? quantiser_sum_ / coded : 0.0);
}

HRESULT VideoEncoderFilter::CodeAndDeliver(mpeg::YuvPicture* yuv, int64_t index, bool gap) {
  sample_.clear();
  // Without yuv the encoder makes a repeat picture. An empty result delivers nothing and changes
  // no count.
  const mpeg::PictureStats stats = yuv ? encoder_.EncodeTaking(yuv, false, &sample_) : encoder_.Repeat(&sample_);
  if (sample_.empty()) return S_OK;
  if (yuv) quantiser_sum_ += stats.q;
  // Each time comes from the picture index, so rounding never accumulates. For example, index 3 at
  // 400,000 units gives 1,200,000 to 1,600,000.
  REFERENCE_TIME start = static_cast<REFERENCE_TIME>(std::llround(index * picture_time_));
  REFERENCE_TIME stop = static_cast<REFERENCE_TIME>(std::llround((index + 1) * picture_time_));
  dsb::ComPtr<IMediaSample> out;
  HRESULT hr = Output().GetDeliveryBuffer(out.Put(), &start, &stop, 0);
  if (FAILED(hr)) return hr;
  BYTE* data = nullptr;
  if (FAILED(out->GetPointer(&data)) || out->GetSize() < static_cast<long>(sample_.size()))
    return E_FAIL;
  std::memcpy(data, sample_.data(), sample_.size());
  out->SetActualDataLength(static_cast<long>(sample_.size()));
  out->SetTime(&start, &stop);
  out->SetSyncPoint(stats.key);
  // Only the first picture delivered in the run is marked as a discontinuity.
  out->SetDiscontinuity(pictures_ == 0);
  hr = Output().Deliver(out.Get());
  if (FAILED(hr)) return hr;
  // The counts change only after downstream has taken the sample.
  ++pictures_;
  if (gap) ++repeated_;
  if (stats.key) ++key_pictures_;
  bytes_ += static_cast<long long>(sample_.size());
  return hr;
}

HRESULT VideoEncoderFilter::ProcessSample(IMediaSample* in) {
  if (!Output().IsConnected()) return S_OK;
  BYTE* data = nullptr;
  if (FAILED(in->GetPointer(&data))) return E_POINTER;
  const bool planar = input_.bits == 12;
  // RGB rows are padded to 4 bytes. Example: width 641 at 24 bits gives (15,384 + 31) / 32 × 4 =
  // 1924 bytes for 1923 bytes of pixels.
  const long stride = static_cast<long>(((input_.width * input_.bits + 31) / 32) * 4);
  const long length = in->GetActualDataLength();
  const long frame = static_cast<long>(mpeg::FrameBytes(input_.width, input_.height, input_.bits));
  // A short sample is ignored without being counted as dropped.
  if (length < frame) return S_OK;  // not a whole frame

  // Slots are frame times of the source rate; each makes `repeat` coded pictures.
  const double slot_time = picture_time_ * coding_.repeat;
  REFERENCE_TIME start = 0, stop = 0;
  // Frame times before the stream's start count as its first.
  const int64_t slot = SUCCEEDED(in->GetTime(&start, &stop))
                           ? std::max<int64_t>(0, std::llround(start / slot_time))
                           : (have_previous_ ? last_slot_ + 1 : 0);
  // A frame whose slot is not after the last one is counted in dropped_ and not coded.
  if (have_previous_ && slot <= last_slot_) {
    ++dropped_;  // this frame time has its picture already
    return S_OK;
  }

  HRESULT hr = S_OK;
  const int repeat = coding_.repeat;
  // Shows the last coded picture again for the slots [from, to).
  const auto repeat_slots = [&](int64_t from, int64_t to) {
    // Each skipped slot gets repeat pictures at indices s × repeat + r, all marked as gap repeats.
    for (int64_t s = from; s < to && SUCCEEDED(hr); ++s)
      for (int r = 0; r < repeat && SUCCEEDED(hr); ++r) hr = CodeAndDeliver(nullptr, s * repeat + r, true);
  };
  // Frame times the source skipped show the previous picture.
  if (have_previous_ && slot - last_slot_ - 1 <= kMaxRepeatSlots) repeat_slots(last_slot_ + 1, slot);
  // A first grab that came a few slots after Run (a busy machine) is shown from the stream's
  // start: a hole before it would stay a hole inside a file that segments are appended to.
  const int64_t shown_from = !have_previous_ && slot <= kMaxRepeatSlots ? 0 : slot;
  if (planar)
    mpeg::I420ToYuv420(data, static_cast<size_t>(length), &yuv_);
  else
    mpeg::RgbToYuv420(data, stride, input_.bits / 8, input_.bottom_up, &yuv_);
  // The conversion into yuv_ happens even after a failure, but coding stops at the first failed
  // delivery.
  if (SUCCEEDED(hr)) hr = CodeAndDeliver(&yuv_, shown_from * repeat, false);
  // The rest of this slot's pictures, when MPEG-1 codes a multiple of the rate, are repeats that
  // are not counted as gaps.
  for (int r = 1; r < repeat && SUCCEEDED(hr); ++r) hr = CodeAndDeliver(nullptr, shown_from * repeat + r, false);
  // This range is empty unless the first frame was moved back to slot 0.
  repeat_slots(shown_from + 1, slot + 1);
  have_previous_ = true;
  last_slot_ = slot;
  return hr;
}
