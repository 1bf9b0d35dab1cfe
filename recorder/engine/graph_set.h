// The one set of DirectShow objects that the recording, the built-in player and the audio test
// share, the filters the graph builders keep in it by role, and who uses it: nobody, the
// recording (from its start until it has stopped, its pauses included), the player, or the
// audio test window. Each user takes the set before it builds, runs or resets anything in it
// and gives it back when done, so none of them tears down a graph another one is using.
#pragma once
#include "ui/win.h"
// (ui/win.h first: dshow.h pulls in strsafe.h, which must not deprecate wsprintf)
#include <dshow.h>

enum class GraphUser { kNobody, kRecording, kPlayer, kAudioTest };

enum FilterRole {
  kRoleScreenSource,
  kRoleColorConverter,
  kRoleVideoEncoder,
  kRoleAudioEncoder,
  kRoleAudioCapture,
  kRoleMultiplexer,
  kRoleMuxFileSink,
  kRoleMpegSink,
  kRoleTimeMarker,
  kRoleAsfWriter,
  kRoleAcmWrapper,
  kRoleWaveWriter,
  kFilterRoleCount
};

// Graph events reach the settings window as this message.
constexpr UINT kGraphNotifyMessage = WM_APP + 1;

class GraphSet {
 public:
  GraphSet() = default;
  GraphSet(const GraphSet&) = delete;
  GraphSet& operator=(const GraphSet&) = delete;

  // The objects, null outside a creation and the next release.
  IGraphBuilder* m_pGB = nullptr;               // the filter graph
  ICaptureGraphBuilder2* m_pCapture = nullptr;  // the capture graph builder, attached to m_pGB
  IMediaControl* m_pMC = nullptr;
  IMediaEventEx* m_pME = nullptr;
  IVideoWindow* pVW = nullptr;
  IBasicVideo* pBV = nullptr;
  IMediaPosition* pMP = nullptr;
  IMediaSeeking* pMS = nullptr;  // media seeking
  HANDLE eventHandle = nullptr;  // owned by the graph; kept, not waited on
  DWORD lastEventTime = 0;       // multimedia time of the last graph event taken

  // Creates the objects with the settings window (g_settingsWindow, null before it exists) as
  // the window for graph events. Negative on failure; objects made before a failure stay until
  // the next release.
  HRESULT Create();
  // The settings window has come (or gone, with null): graph events go to it from now on.
  void RouteEventsTo(HWND window);
  void ReleaseInterfaces();
  // Removes every role filter from the graph and releases it; releases pVW and pBV. The status
  // of the last removal (S_OK when none was made).
  HRESULT RemoveAndReleaseFilters();
  HRESULT Recreate();
  // The settings window's handler of kGraphNotifyMessage: takes one event. Always 1.
  int TakeEvent();
  // Runs the graph through m_pMC (E_POINTER without it). A run that fails can leave the filters
  // it had paused paused while the graph counts itself stopped (Wine's graph does): its Stop
  // then reaches none of them and releasing it waits for them for ever. So after a failed run
  // every filter of the graph is stopped here, which puts each where the graph thinks it is.
  HRESULT Run();

  IBaseFilter* RoleFilter(FilterRole role) const { return roleFilters_[role]; }
  // Takes over the caller's reference to filter (which may be null); the old filter is released.
  void StoreRoleFilter(FilterRole role, IBaseFilter* filter);
  // Releases every role filter without removing it from the graph (before a first creation).
  void ReleaseRoleFilters();

  GraphUser Holder() const { return holder_; }
  bool HeldBy(GraphUser user) const { return holder_ == user; }
  // Takes the set for user (true when user holds it already). When another user holds it, says
  // "Cannot access this function at this time" and returns false.
  bool Take(GraphUser user);
  // The graph reset for user: stops the graph, waits a second with the messages flowing,
  // removes and releases every filter and creates a fresh set. user keeps the set. Nothing is
  // done (false) while another user holds it.
  bool ResetFor(GraphUser user);
  // user is done with the set it has reset: nobody holds it any more.
  void LetGo(GraphUser user);
  // Resets the set for user and lets go of it.
  void GiveBack(GraphUser user);

 private:
  bool AnyInterface() const;
  void StopEveryFilter();

  IBaseFilter* roleFilters_[kFilterRoleCount] = {};
  GraphUser holder_ = GraphUser::kNobody;
};

// The program's one graph set.
extern GraphSet g_graphSet;
