// Adding the ASF writer: the profile loaded through the Windows Media runtime of the prefix (Wine's
// own, or the stand-in once it is installed), the filter created, aimed and configured.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/wmvcore.h"
#include "recorder/engine/asf_writer_setup.h"
#include "recorder/engine/filter_toolkit.h"
#include "recorder/engine/wm_profile_file.h"
#include "recorder/engine/wm_profile_text.h"
#include "recorder/settings/settings_window_fields.h"
#include "tests/shell/dshow_test_support.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"
#include "ui/program_folder.h"

namespace {

// What the prefix's runtime can do, asked directly, not through the code under test.
struct Runtime {
  bool hasProfileManager = false;
  bool loadsProfiles = false;
  bool hasAsfWriter = false;
};

Runtime ProbeRuntime() {
  Runtime r;
  HMODULE module = LoadLibraryA("wmvcore.dll");
  auto create = module ? reinterpret_cast<WmCreateProfileManagerFn>(
                             GetProcAddress(module, "WMCreateProfileManager"))
                       : nullptr;
  ComPtr<IWMProfileManager> manager;
  r.hasProfileManager = create && SUCCEEDED(create(manager.out())) && manager;
  if (r.hasProfileManager) {
    const std::string text = WmAudioVideoProfileText(640, 480, 1200, *FindWmAudioRow(128), 20);
    const std::wstring wide(text.begin(), text.end());
    ComPtr<IWMProfile> profile;
    r.loadsProfiles = SUCCEEDED(manager->LoadProfileByData(wide.c_str(), profile.out())) && profile;
  }
  ComPtr<IBaseFilter> writer;
  r.hasAsfWriter = SUCCEEDED(CoCreateInstance(CLSID_WMAsfWriter, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IBaseFilter, writer.outVoid()));
  return r;
}

class AsfWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ProgramFolder();
    SetProgramFolder(folder.path().c_str());
    g_settingsWindow = nullptr;
    ASSERT_GE(g_graphSet.Create(), 0);
    runtime = ProbeRuntime();
    target = folder.File("Tavlo.wmv");
  }
  void TearDown() override {
    g_graphSet.RemoveAndReleaseFilters();
    g_graphSet.ReleaseInterfaces();
    SetProgramFolder(saved.c_str());
  }
  bool ProfileExists() {
    return GetFileAttributesA(ProfileFilePath().c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  bool Traced(const std::string& prefix) {
    return std::any_of(trace.lines.begin(), trace.lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }

  ComApartment com;
  TempFolder folder;
  std::string saved, target;
  Runtime runtime;
  MessageRecorder messages;
  TraceLines trace;
};

TEST_F(AsfWriter, MissingProfileFileIsShownAndTheSetUpFails) {
  ASSERT_TRUE(runtime.hasProfileManager) << "wmvcore.dll gives no profile manager";
  EXPECT_LT(AddAsfWriter(target.c_str(), g_graphSet.m_pGB), 0);
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{"Cannot create profile file", "FAILED 1"}));
  ASSERT_FALSE(trace.lines.empty());
  EXPECT_EQ(trace.lines[0], "pProfile=0x0");
  EXPECT_EQ(g_wmProfile, nullptr);
  EXPECT_FALSE(Traced("\r\nADD ASF WRITER OK"));
}

TEST_F(AsfWriter, ProfileTheRuntimeCannotLoadFailsTheSetUpAndKeepsTheFile) {
  if (runtime.loadsProfiles) GTEST_SKIP() << "this runtime loads profiles";
  ASSERT_EQ(WriteAudioVideoProfile(640, 480, 1200, 128, 20), 1);
  const std::string text = WmAudioVideoProfileText(640, 480, 1200, *FindWmAudioRow(128), 20);
  trace.Clear();

  EXPECT_LT(AddAsfWriter(target.c_str(), g_graphSet.m_pGB), 0);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"FAILED 1"});
  ASSERT_GE(trace.lines.size(), 3u);
  // The file read back (UTF-16 to 8 bits) is the text written.
  EXPECT_EQ(trace.lines[0], "\r\n" + text + "\r\n");
  EXPECT_EQ(trace.lines[1], "\r\nFAILED proFileManager");
  EXPECT_EQ(trace.lines[2], "pProfile=0x0");
  if (!runtime.hasAsfWriter) {
    EXPECT_EQ(g_graphSet.RoleFilter(kRoleAsfWriter), nullptr);
    EXPECT_TRUE(Traced("\r\nFailed to create WMAsfWriter filter!  hr=0x"));
  }
  EXPECT_FALSE(Traced("\r\nADD ASF WRITER OK"));
  EXPECT_TRUE(ProfileExists());
}

TEST_F(AsfWriter, LoadedProfileConfiguresTheWriterAndRemovesTheFile) {
  if (!runtime.loadsProfiles || !runtime.hasAsfWriter)
    GTEST_SKIP() << "needs a Windows Media runtime that loads profiles and the ASF writer filter";
  ASSERT_EQ(WriteAudioVideoProfile(640, 480, 1200, 128, 20), 1);
  trace.Clear();

  EXPECT_GE(AddAsfWriter(target.c_str(), g_graphSet.m_pGB), 0);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_NE(g_wmProfile, nullptr);
  EXPECT_NE(g_wmWriter, nullptr);
  IBaseFilter* writer = g_graphSet.RoleFilter(kRoleAsfWriter);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(ClassOf(writer), CLSID_WMAsfWriter);
  ComPtr<IBaseFilter> mux;
  ASSERT_EQ(g_graphSet.m_pGB->FindFilterByName(L"Mux", mux.out()), S_OK);
  EXPECT_EQ(mux.get(), writer);
  ComPtr<IFileSinkFilter> sink;
  ASSERT_EQ(writer->QueryInterface(IID_IFileSinkFilter, sink.outVoid()), S_OK);
  LPOLESTR file = nullptr;
  ASSERT_EQ(sink->GetCurFile(&file, nullptr), S_OK);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(AnsiName(file), target);
  CoTaskMemFree(file);
  EXPECT_FALSE(ProfileExists());
  ASSERT_FALSE(trace.lines.empty());
  EXPECT_EQ(trace.lines.back(), "\r\nADD ASF WRITER OK pASFWriter=" + Hex(writer));
}

}  // namespace
