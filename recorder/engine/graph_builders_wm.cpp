/*
 * Builds and connects the Windows Media recording graph around the ASF writer.
 * BuildWindowsMediaGraph adds the screen source unless p.audioOnly is set, then the writer for the
 * current file. Unless p.videoOnly is set, it then adds the audio capture device and the ACM
 * Wrapper. ConnectWindowsMediaGraph follows with the same parameters. It joins audio through the
 * wrapper into the writer and leaves the screen-to-writer link to the capture graph builder.
 */
#include "recorder/engine/graph_builders_wm.h"

#include "recorder/engine/asf_writer_setup.h"
#include "recorder/engine/com_ptr.h"
#include "recorder/engine/graph_builder_steps.h"
#include "recorder/engine/recording_state.h"
#include "recorder/settings/settings_file.h"
#include "ui/message_box.h"
#include "ui/trace.h"

int BuildWindowsMediaGraph(const RecordingParameters& p) {
  if (!p.audioOnly &&
      !AddFilterInRole(kRoleScreenSource, CLSID_VideoInputDeviceCategory, "URevazaDarture",
                       "Screen Capture"))
    return 0;

  // The trace runs before the check, so the writer role is logged even when the attempt failed.
  const HRESULT hr = AddAsfWriter(g_currentFile.ansi, g_graphSet.m_pGB);
  Trace("\r\npASFWriter=0x%llx", PointerBits(g_graphSet.RoleFilter(kRoleAsfWriter)));
  if (FAILED(hr)) {
    ShowMessage("Cannot install ASF Writer");
    return 0;
  }
  // Video Only ends the build here, and the connect step skips the audio branch under the same
  // flag.
  if (p.videoOnly) return 1;

  if (!AddFilterInRole(kRoleAudioCapture, CLSID_AudioInputDeviceCategory, g_settings.audioSource,
                       g_settings.audioSource))
    return 0;
  if (!AddFilterInRole(kRoleAcmWrapper, CLSID_LegacyAmFilterCategory, "ACM Wrapper", "Wrapper"))
    return 0;
  return 1;
}

int ConnectWindowsMediaGraph(const RecordingParameters& p) {
  IBaseFilter* writer = g_graphSet.RoleFilter(kRoleAsfWriter);
  if (!p.videoOnly) {
    IBaseFilter* wrapper = g_graphSet.RoleFilter(kRoleAcmWrapper);
    if (!ConnectNamedPins(g_graphSet.RoleFilter(kRoleAudioCapture), g_settings.audioOutput,
                          "pOutAudio", wrapper, "Input", "pInpWrapper",
                          "Cannot connect Audio to Wrapper") ||
        !ConnectNamedPins(wrapper, "Output", "pOutWrapper", writer, "Audio Input 01",
                          "pInpAudioEncoder", "Cannot connect Wrapper to Encoder"))
      return 0;
  }
  // Audio Only has no screen source, so only the audio branch gets connected.
  if (p.audioOnly) return 1;

  IBaseFilter* screen = g_graphSet.RoleFilter(kRoleScreenSource);
  // These pins are looked up only for the trace. RenderStream below finds its own pins.
  ComPtr<IPin> capture(GetPin(screen, kPinOutput, "Capture"));
  TracePin("pOutScreen", capture.get());
  ComPtr<IPin> videoInput(GetPin(writer, kPinInput, "Video Input 01"));
  TracePin("pInpEncoder", videoInput.get());
  // The capture graph builder inserts whatever the connection needs.
  const HRESULT hr =
      g_graphSet.m_pCapture && screen && writer
          ? g_graphSet.m_pCapture->RenderStream(nullptr, nullptr, screen, nullptr, writer)
          : E_POINTER;
  if (FAILED(hr)) {
    ShowMessage("Cannot install Windows Media 9 codec");
    return 0;
  }
  return 1;
}
