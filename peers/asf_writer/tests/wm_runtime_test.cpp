// The stand-in Windows Media runtime as the prefix serves it (wmvcore.dll by its DLL
// override): the recorder's profile texts load into profiles with the right streams, malformed
// texts fail cleanly, and the writer object takes its profile and file.
#include <gtest/gtest.h>

#include <dshow.h>
#include <mmreg.h>

#include <string>
#include <vector>

#include "peers/dshow_base/com_ptr.h"
#include "platform/wmvcore.h"
#include "recorder/engine/wm_profile_text.h"

namespace {

using dsb::ComPtr;

// Copies byte by byte, one wchar_t per char, because LoadProfileByData takes a wide string.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Each test gets a freshly loaded wmvcore module, its two factory functions and a profile manager.
// SetUp stops at the first missing piece.
class WmRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(kWmvcoreDll);
    ASSERT_NE(module_, nullptr);
    createManager_ = reinterpret_cast<WmCreateProfileManagerFn>(
        GetProcAddress(module_, kWmCreateProfileManagerName));
    createWriter_ = reinterpret_cast<WmCreateWriterFn>(GetProcAddress(module_, kWmCreateWriterName));
    ASSERT_NE(createManager_, nullptr);
    ASSERT_NE(createWriter_, nullptr);
    // Every Load call goes through manager_, so it must exist before any test body runs.
    ASSERT_EQ(createManager_(manager_.Put()), S_OK);
  }
  void TearDown() override {
    // The manager's code lives in the module, so it is released before FreeLibrary; releasing it
    // after unloading would call into unmapped code.
    manager_.Reset();
    if (module_) FreeLibrary(module_);
  }

  HRESULT Load(const std::string& text, ComPtr<IWMProfile>& profile) {
    // The temporary wide string lives until the end of this full expression, so the pointer stays
    // valid for the whole call.
    return manager_->LoadProfileByData(Wide(text).c_str(), profile.Put());
  }

  // The stream's media type, copied out of the two-call GetMediaType.
  static std::vector<BYTE> MediaType(IWMStreamConfig* config) {
    ComPtr<IWMMediaProps> props;
    EXPECT_EQ(config->QueryInterface(__uuidof(IWMMediaProps), props.PutVoid()), S_OK);
    DWORD size = 0;
    // The first call passes no buffer and only asks for the size.
    EXPECT_EQ(props->GetMediaType(nullptr, &size), S_OK);
    std::vector<BYTE> buffer(size);
    // A capacity one byte short of even the fixed header must be refused, and the refused call
    // must report the full size back in small, as checked next.
    DWORD small = sizeof(WM_MEDIA_TYPE) - 1;
    EXPECT_TRUE(FAILED(props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data()), &small)));
    EXPECT_EQ(small, size);
    EXPECT_EQ(props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data()), &size), S_OK);
    return buffer;
  }

  HMODULE module_ = nullptr;
  WmCreateProfileManagerFn createManager_ = nullptr;
  WmCreateWriterFn createWriter_ = nullptr;
  ComPtr<IWMProfileManager> manager_;
};

// One row per stream, in the order GetStream enumerates them.
struct ExpectedStream {
  GUID major;
  WORD number;
  DWORD bitrate;
  const wchar_t* name;
  const wchar_t* connection;
};

void ExpectStreams(IWMProfile* profile, const std::vector<ExpectedStream>& expected) {
  DWORD count = 0;
  ASSERT_EQ(profile->GetStreamCount(&count), S_OK);
  // Counts must match exactly, and stream i is compared with expected[i], so the order of rows
  // matters.
  ASSERT_EQ(count, expected.size());
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IWMStreamConfig> config;
    ASSERT_EQ(profile->GetStream(i, config.Put()), S_OK);
    GUID major;
    WORD number = 0;
    DWORD bitrate = 0;
    EXPECT_EQ(config->GetStreamType(&major), S_OK);
    EXPECT_EQ(major, expected[i].major);
    EXPECT_EQ(config->GetStreamNumber(&number), S_OK);
    EXPECT_EQ(number, expected[i].number);
    EXPECT_EQ(config->GetBitrate(&bitrate), S_OK);
    EXPECT_EQ(bitrate, expected[i].bitrate);
    WCHAR text[64];
    WORD length = 64;
    EXPECT_EQ(config->GetStreamName(text, &length), S_OK);
    EXPECT_STREQ(text, expected[i].name);
    // length is in-out: the first call may leave it at the name's length, so it is reset to the
    // buffer's capacity before the second call.
    length = 64;
    EXPECT_EQ(config->GetConnectionName(text, &length), S_OK);
    EXPECT_STREQ(text, expected[i].connection);
  }
}

TEST_F(WmRuntime, LoadsTheRecordersAudioAndVideoProfile) {
  ComPtr<IWMProfile> profile;
  // Arguments are 640 x 480 video at 1200 kbps, the 128 audio row and 15 frames per second. The
  // expected bitrates follow from these: 1200000 bits/s for video, and 128016 for audio, which is
  // 16002 bytes/s times 8.
  ASSERT_EQ(Load(WmAudioVideoProfileText(640, 480, 1200, *FindWmAudioRow(128), 15), profile), S_OK);
  ASSERT_TRUE(profile);
  ExpectStreams(profile.Get(), {{MEDIATYPE_Audio, 1, 128016, L"Audio Stream", L"Audio409"},
                                {MEDIATYPE_Video, 2, 1200000, L"Video Stream", L"Video409"}});
  WCHAR name[64];
  DWORD length = 64;
  EXPECT_EQ(profile->GetName(name, &length), S_OK);
  EXPECT_STREQ(name, L"Norv Profile");

  ComPtr<IWMStreamConfig> audio, video;
  ASSERT_EQ(profile->GetStreamByNumber(1, audio.Put()), S_OK);
  std::vector<BYTE> a = MediaType(audio.Get());
  const auto* at = reinterpret_cast<const WM_MEDIA_TYPE*>(a.data());
  EXPECT_EQ(at->formattype, FORMAT_WaveFormatEx);
  // The sample size equals the block alignment checked below.
  EXPECT_EQ(at->lSampleSize, 5945u);
  // The format block is the WAVEFORMATEX followed by exactly cbSize (10) codec bytes, which are
  // compared byte for byte further down.
  ASSERT_EQ(at->cbFormat, sizeof(WAVEFORMATEX) + 10);
  const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(at->pbFormat);
  EXPECT_EQ(wave->wFormatTag, 353);
  EXPECT_EQ(wave->nChannels, 2);
  EXPECT_EQ(wave->nSamplesPerSec, 44100u);
  EXPECT_EQ(wave->nAvgBytesPerSec, 16002u);
  EXPECT_EQ(wave->nBlockAlign, 5945);
  EXPECT_EQ(wave->cbSize, 10);
  const BYTE codec[10] = {0x00, 0x88, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<BYTE>(at->pbFormat + sizeof(WAVEFORMATEX), at->pbFormat + at->cbFormat),
            std::vector<BYTE>(codec, codec + 10));

  ASSERT_EQ(profile->GetStreamByNumber(2, video.Put()), S_OK);
  std::vector<BYTE> v = MediaType(video.Get());
  const auto* vt = reinterpret_cast<const WM_MEDIA_TYPE*>(v.data());
  EXPECT_EQ(vt->formattype, FORMAT_VideoInfo);
  // An exact size means no palette or trailing data follows the header.
  ASSERT_EQ(vt->cbFormat, sizeof(VIDEOINFOHEADER));
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(vt->pbFormat);
  // Frame time is in 100 ns units: 10000000 / 15 = 666666.67, stored truncated.
  EXPECT_EQ(info->AvgTimePerFrame, 666666);
  EXPECT_EQ(info->dwBitRate, 1200000u);
  EXPECT_EQ(info->bmiHeader.biWidth, 640);
  EXPECT_EQ(info->bmiHeader.biHeight, 480);
  EXPECT_EQ(info->bmiHeader.biCompression, MAKEFOURCC('W', 'M', 'V', '3'));

  ComPtr<IWMStreamConfig> missing;
  // Only streams 1 and 2 exist; the failed lookup must also leave the out pointer empty.
  EXPECT_TRUE(FAILED(profile->GetStreamByNumber(3, missing.Put())));
  EXPECT_FALSE(missing);
}

TEST_F(WmRuntime, LoadsTheSingleStreamProfiles) {
  ComPtr<IWMProfile> profile;
  // Video-only at 6000 kbps is expected as 6000000 bits/s, and in both single-stream profiles the
  // lone stream is number 1.
  ASSERT_EQ(Load(WmVideoOnlyProfileText(1280, 720, 6000, 30), profile), S_OK);
  ExpectStreams(profile.Get(), {{MEDIATYPE_Video, 1, 6000000, L"Video Stream", L"Video409"}});
  ASSERT_EQ(Load(WmAudioOnlyProfileText(*FindWmAudioRow(32)), profile), S_OK);
  ExpectStreams(profile.Get(), {{MEDIATYPE_Audio, 1, 31960, L"Audio Stream", L"Audio409"}});
}

// Each case must fail and leave no profile: empty text, non-XML, a valid text cut in half, a
// profile without streams, a video stream of width 0, misnested tags, and a long run of '<'. The
// first 80 characters identify a failing case.
TEST_F(WmRuntime, MalformedProfilesFailWithoutAProfile) {
  const std::string good = WmAudioVideoProfileText(640, 480, 1200, *FindWmAudioRow(64), 20);
  const std::string cases[] = {
      "",
      "not xml at all",
      good.substr(0, good.size() / 2),
      "<profile version=\"589824\"></profile>",
      "<profile><streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\" "
      "streamnumber=\"1\" bitrate=\"1000\"><wmmediatype subtype=\"{33564D57-0000-0010-8000-00AA00389B71}\">"
      "<videoinfoheader><bitmapinfoheader biwidth=\"0\" biheight=\"480\"/></videoinfoheader>"
      "</wmmediatype></streamconfig></profile>",
      "<profile><streamconfig></profile></streamconfig>",
      std::string(5000, '<'),
  };
  for (const auto& text : cases) {
    ComPtr<IWMProfile> profile;
    EXPECT_TRUE(FAILED(Load(text, profile))) << text.substr(0, 80);
    EXPECT_FALSE(profile) << text.substr(0, 80);
  }
  ComPtr<IWMProfile> profile;
  // Null data must give E_POINTER specifically, not just any failure.
  EXPECT_EQ(manager_->LoadProfileByData(nullptr, profile.Put()), E_POINTER);
}

TEST_F(WmRuntime, WriterObjectTakesTheProfileAndTheFile) {
  ComPtr<IWMProfile> profile;
  ASSERT_EQ(Load(WmAudioVideoProfileText(320, 240, 800, *FindWmAudioRow(96), 10), profile), S_OK);
  ComPtr<IWMWriter> writer;
  ASSERT_EQ(createWriter_(nullptr, writer.Put()), S_OK);
  ComPtr<IWMHeaderInfo> header;
  ASSERT_EQ(writer->QueryInterface(__uuidof(IWMHeaderInfo), header.PutVoid()), S_OK);
  DWORD inputs = 0;
  // Inputs are derived from the profile, so before SetProfile the query must fail.
  EXPECT_TRUE(FAILED(writer->GetInputCount(&inputs)));  // no profile yet
  EXPECT_EQ(writer->SetProfile(profile.Get()), S_OK);
  EXPECT_EQ(writer->GetInputCount(&inputs), S_OK);
  // There is one input per profile stream: audio and video.
  EXPECT_EQ(inputs, 2u);
  EXPECT_EQ(writer->SetOutputFilename(L"C:\\x.wmv"), S_OK);
  EXPECT_EQ(writer->SetOutputFilename(nullptr), E_POINTER);

  const WCHAR title[] = L"Title";
  // sizeof title counts bytes including the terminator: 6 WCHARs of 2 bytes each, 12 in all.
  EXPECT_EQ(header->SetAttribute(0, L"Title", WMT_TYPE_STRING, reinterpret_cast<const BYTE*>(title),
                                 sizeof title),
            S_OK);
  WORD count = 0, stream = 0, length = 0;
  WMT_ATTR_DATATYPE type;
  EXPECT_EQ(header->GetAttributeCount(0, &count), S_OK);
  EXPECT_EQ(count, 1);
  // Stream 0 holds file-level attributes. A null value buffer makes this a size query, so length
  // must come back as the 12 bytes stored.
  EXPECT_EQ(header->GetAttributeByName(&stream, L"Title", &type, nullptr, &length), S_OK);
  EXPECT_EQ(length, sizeof title);
}

}  // namespace
