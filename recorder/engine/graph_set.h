// The one process-wide set of DirectShow objects the recording and the built-in player share,
// and the filters the graph builders keep by role.
#pragma once
#include "ui/win.h"
// (ui/win.h first: dshow.h pulls in strsafe.h, which must not deprecate wsprintf)
#include <dshow.h>

extern IGraphBuilder* m_pGB;             // the filter graph
extern ICaptureGraphBuilder2* m_pCapture;  // the capture graph builder, attached to m_pGB
extern IMediaControl* m_pMC;
extern IMediaEventEx* m_pME;
extern IVideoWindow* pVW;
extern IBasicVideo* pBV;
extern IMediaPosition* pMP;
extern IMediaSeeking* pMS;               // media seeking
extern HANDLE g_graphEventHandle;        // owned by the graph; kept, not waited on
extern DWORD g_lastGraphEventTime;       // multimedia time of the last graph event taken

// Graph events reach the settings window as this message.
constexpr UINT kGraphNotifyMessage = WM_APP + 1;

// Creates the set with the settings window (g_settingsWindow, null before it exists) as the
// window for graph events. Negative on failure; pointers made before a failure stay until the
// next release.
HRESULT CreateGraphSet();
// The settings window has come (or gone, with null): graph events go to it from now on.
void RouteGraphEventsTo(HWND window);
void ReleaseGraphInterfaces();
// Removes every role filter from the graph and releases it; releases pVW and pBV. The status of
// the last removal (S_OK when none was made).
HRESULT RemoveAndReleaseFilters();
HRESULT RecreateGraphSet();
// The settings window's handler of kGraphNotifyMessage: takes one event. Always 1.
int TakeGraphEvent();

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

IBaseFilter* RoleFilter(FilterRole role);
// Takes over the caller's reference to filter (which may be null); the old filter is released.
void StoreRoleFilter(FilterRole role, IBaseFilter* filter);
// Releases every role filter without removing it from the graph (before a first creation).
void ReleaseRoleFilters();
