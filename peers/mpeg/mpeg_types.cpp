/*
 * Decides whether a WAVEFORMATEX media type is 16-bit PCM that LPCM can carry, returning the
 * format block itself or nullptr.
 */
#include "peers/mpeg/mpeg_types.h"

#include <mmreg.h>

#include "peers/mpeg/program_stream.h"

namespace {
// KSDATAFORMAT_SUBTYPE_PCM, the PCM sub-format of WAVE_FORMAT_EXTENSIBLE.
const GUID kPcmSubformat = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}  // namespace

const WAVEFORMATEX* LpcmCompatibleFormat(const AM_MEDIA_TYPE& mt) {
  if (mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat || mt.cbFormat < sizeof(WAVEFORMATEX))
    return nullptr;
  const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
  bool pcm = wf->wFormatTag == WAVE_FORMAT_PCM;
  // An extensible format counts as PCM only if the block is long enough for the extension and it
  // has the PCM sub-format with 16 valid bits.
  if (wf->wFormatTag == WAVE_FORMAT_EXTENSIBLE && mt.cbFormat >= sizeof(WAVEFORMATEXTENSIBLE)) {
    const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mt.pbFormat);
    pcm = ext->SubFormat == kPcmSubformat && ext->Samples.wValidBitsPerSample == 16;
  }
  // Block alignment must be exactly two bytes per channel, for example 4 for stereo.
  if (!pcm || wf->wBitsPerSample != 16 || wf->nChannels < 1 || wf->nChannels > 8 ||
      wf->nBlockAlign != wf->nChannels * 2 || mpeg::LpcmRateIndex(static_cast<int>(wf->nSamplesPerSec)) < 0)
    return nullptr;
  return wf;
}
