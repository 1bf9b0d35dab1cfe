// The MPEG stand-ins' DLL: encoder, Layer II encoder, multiplexer, time marker and sink, all in
// the ordinary filter category under the names the recorder looks for.
#include "peers/dshow_base/factory.h"
#include "peers/mpeg/audio_encoder.h"
#include "peers/mpeg/multiplexer.h"
#include "peers/mpeg/mpeg_types.h"
#include "peers/mpeg/sink.h"
#include "peers/mpeg/time_marker.h"
#include "peers/mpeg/video_encoder.h"

namespace {
// Each pin entry gives its name, whether it is an output, and one major/subtype pair. The pin
// counts in kTemplates must equal these array lengths.
const dsb::RegisteredPin kVideoEncoderPins[] = {
    {L"Input", false, &MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
    {L"Output", true, &MEDIATYPE_Video, &kSubtypeMpeg2Video}};
const dsb::RegisteredPin kAudioEncoderPins[] = {
    {L"XForm In", false, &MEDIATYPE_Audio, &MEDIASUBTYPE_PCM},
    {L"XForm Out", true, &MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload}};
// Registers only MPEG-2 video and Layer II audio inputs, although at connection time the pins also
// accept MPEG-1 video and DVD LPCM.
const dsb::RegisteredPin kMuxPins[] = {
    {L"Input0", false, &MEDIATYPE_Video, &kSubtypeMpeg2Video},
    {L"Input1", false, &MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload},
    {L"Out", true, &MEDIATYPE_Stream, &kSubtypeMpeg2Program}};
// Byte streams in and out, with GUID_NULL as the subtype.
const dsb::RegisteredPin kTimeMarkerPins[] = {
    {L"Input", false, &MEDIATYPE_Stream, &GUID_NULL},
    {L"Output", true, &MEDIATYPE_Stream, &GUID_NULL}};
const dsb::RegisteredPin kSinkPins[] = {
    {L"Input", false, &MEDIATYPE_Stream, &kSubtypeMpeg2Program}};

// Every filter sits in the legacy filter category at MERIT_DO_NOT_USE, so automatic graph building
// will not insert them. They are added by CLSID or found by these names, which must match the
// names each filter gives itself.
const dsb::FilterTemplate kTemplates[] = {
    {&CLSID_StandInMpeg2VideoEncoder, L"MainConcept MPEG-2 Video Encoder", &VideoEncoderFilter::Create,
     &CLSID_LegacyAmFilterCategory, MERIT_DO_NOT_USE, kVideoEncoderPins, 2, nullptr},
    {&CLSID_StandInLayer2Encoder, L"MainConcept Layer II Audio Encoder", &AudioEncoderFilter::Create,
     &CLSID_LegacyAmFilterCategory, MERIT_DO_NOT_USE, kAudioEncoderPins, 2, nullptr},
    {&CLSID_StandInMpegMux, L"MainConcept MPEG Multiplexer-Plus", &MuxFilter::Create,
     &CLSID_LegacyAmFilterCategory, MERIT_DO_NOT_USE, kMuxPins, 3, nullptr},
    {&CLSID_StandInTimeMarker, L"MainConcept TimeMarker", &TimeMarkerFilter::Create,
     &CLSID_LegacyAmFilterCategory, MERIT_DO_NOT_USE, kTimeMarkerPins, 2, nullptr},
    {&CLSID_StandInMpegSink, L"MainConcept Sink Filter", &SinkFilter::Create,
     &CLSID_LegacyAmFilterCategory, MERIT_DO_NOT_USE, kSinkPins, 1, nullptr},
};
}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
