// "MainConcept MPEG-2 Video Encoder": RGB24, RGB32 or planar YUV (IYUV) frames in on "Input",
// MPEG-2 (or MPEG-1) video out on "Output", one coded picture a sample, I and P pictures with a
// key picture every 2 seconds. Frames are placed on the grid of the output frame rate by their
// time stamps: a slot the source skipped repeats the previous picture (a P picture of skipped
// macroblocks) and a second frame for a slot is dropped, so the stream holds one picture for
// every frame time. MPEG-1 codes rates below 24 fps as a multiple of themselves, each picture
// followed by repeats. IModuleConfig: minimum, maximum and target bit rate (the rate control's
// target) and the stream type (0 MPEG-2, 1 MPEG-1), read when the output connects and when
// streaming starts.
#pragma once
#include <vector>

#include "peers/dshow_base/transform_filter.h"
#include "peers/mpeg/module_config_impl.h"
#include "peers/codec/mpeg_video_encoder.h"

// {5C1E3B41-7A0D-4C55-9E3B-2A6F0D7C8E11}
extern const CLSID CLSID_StandInMpeg2VideoEncoder;
// Read-only figures of the last run, in the encoder's IModuleConfig.
// Pictures written (repeats included).
inline const GUID kVideoFigurePictures = {
    0xe3a8b1c0, 0x4d2f, 0x4e6a, {0x9b, 0x7c, 0x1f, 0x0e, 0x2d, 0x3c, 0x4b, 0x5a}};
// Pictures repeated for frame times the source skipped (not MPEG-1's rate repeats).
inline const GUID kVideoFigureRepeated = {
    0xe3a8b1c1, 0x4d2f, 0x4e6a, {0x9b, 0x7c, 0x1f, 0x0e, 0x2d, 0x3c, 0x4b, 0x5a}};
// Frames dropped (a second frame in one frame time).
inline const GUID kVideoFigureDropped = {
    0xe3a8b1c2, 0x4d2f, 0x4e6a, {0x9b, 0x7c, 0x1f, 0x0e, 0x2d, 0x3c, 0x4b, 0x5a}};

class VideoEncoderFilter : public dsb::TransformFilter, public ModuleConfigImpl {
 public:
  VideoEncoderFilter();
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN
  STDMETHODIMP GetClassID(CLSID* clsid) override { return dsb::Filter::GetClassID(clsid); }

  HRESULT CheckInputType(const AM_MEDIA_TYPE& in) override;
  // Planar YUV first: the source then delivers the frame this encoder codes.
  HRESULT GetInputType(int index, AM_MEDIA_TYPE* mt) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) override;
  HRESULT GetOutputType(int index, AM_MEDIA_TYPE* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Transform(IMediaSample*, IMediaSample*) override { return E_UNEXPECTED; }

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT ProcessSample(IMediaSample* in) override;
  HRESULT OnStreamStart() override;
  void OnStreamStop() override;

 private:
  struct InputFormat {
    int width = 0, height = 0, bits = 0;  // bits 24, 32 (RGB) or 12 (IYUV)
    bool bottom_up = true;
    REFERENCE_TIME frame_time = 0;
  };
  static bool ReadInput(const AM_MEDIA_TYPE& mt, InputFormat* f);
  // The encoder's settings for an input format: the standard, the rate as coded and how many
  // coded pictures each source frame makes.
  struct Coding {
    mpeg::VideoEncoderConfig config;
    int repeat = 1;
  };
  Coding ChooseCoding(const InputFormat& f);
  // Codes the frame (or a repeat when yuv is null) for coded picture `index` and delivers it;
  // gap: a repeat for a frame time the source skipped. The encoder keeps yuv's planes and
  // leaves it others to fill with the next frame.
  HRESULT CodeAndDeliver(mpeg::YuvPicture* yuv, int64_t index, bool gap);

  // Streaming state: set up in OnStreamStart, then used by the streaming thread only.
  InputFormat input_;
  Coding coding_;
  double picture_time_ = 0;  // 100-ns units of the coded rate
  mpeg::YuvPicture yuv_;
  mpeg::VideoEncoder encoder_;
  std::vector<uint8_t> sample_;
  bool have_previous_ = false;
  int64_t last_slot_ = 0;
  long long pictures_ = 0, repeated_ = 0, dropped_ = 0, bytes_ = 0, key_pictures_ = 0;
  double quantiser_sum_ = 0;
};
