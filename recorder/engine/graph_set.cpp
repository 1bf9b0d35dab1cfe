/*
 * Owns the program's one set of DirectShow objects, the filters kept by role, and the claim of who
 * uses them. Create builds the filter graph, attaches a capture graph builder, queries the
 * control, event, window, video, position and seeking interfaces, and routes events to the
 * settings window. ReleaseInterfaces undoes this, and Recreate runs the two in turn. ResetFor
 * stops the graph, pumps messages for a second, removes the filters and recreates the set, all
 * under the holder claim that Take, LetGo and GiveBack manage.
 */
#include "recorder/engine/graph_set.h"

#include <mmsystem.h>

#include <cstdio>

#include "recorder/engine/asf_writer_setup.h"
#include "recorder/engine/com_ptr.h"
#include "recorder/engine/write_failure.h"
#include "recorder/settings/settings_window_fields.h"
#include "ui/message_box.h"
#include "ui/pump_wait.h"
#include "ui/trace.h"

GraphSet g_graphSet;

namespace {

constexpr unsigned kGraphSettleMs = 1000;

// Graph creation failures go to the debugger output only.
void DebugOutput(const char* format, HRESULT hr) {
  char line[1023];
  // snprintf truncates instead of overrunning. Each format has one %x for the HRESULT.
  snprintf(line, sizeof line, format, static_cast<unsigned>(hr));
  OutputDebugStringA(line);
}

}  // namespace

bool GraphSet::AnyInterface() const {
  return m_pGB || m_pCapture || m_pMC || m_pME || pVW || pBV || pMP || pMS;
}

HRESULT GraphSet::Create() {
  // Creating over a live set would leak it (and the graph with everything in it).
  if (AnyInterface()) ReleaseInterfaces();

  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_pGB));
  // Whatever the creation failed with, the caller sees E_NOINTERFACE for either of the first two
  // objects.
  if (FAILED(hr) || !m_pGB) return E_NOINTERFACE;
  hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC,
                        IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(&m_pCapture));
  if (FAILED(hr) || !m_pCapture) return E_NOINTERFACE;
  // The capture graph builder works on m_pGB only after this step. The Windows Media builder's
  // RenderStream depends on it.
  hr = m_pCapture->SetFiltergraph(m_pGB);
  if (FAILED(hr)) return hr;

  struct Query {
    REFIID iid;
    void** target;
    const char* failure;
  } const queries[] = {
      {IID_IMediaControl, reinterpret_cast<void**>(&m_pMC),
       "FAILED(0x%x) hr = m_pGB->QueryInterface(IID_IMediaControl, (void **)&m_pMC)\n"},
      {IID_IMediaEventEx, reinterpret_cast<void**>(&m_pME),
       "FAILED(0x%x) hr = m_pGB->QueryInterface(IID_IMediaEventEx, (void **)&m_pME)\n"},
      {IID_IVideoWindow, reinterpret_cast<void**>(&pVW),
       "FAILED(0x%x) hr = m_pGB->QueryInterface(IID_IVideoWindow, (void **)&pVW)\n"},
      {IID_IBasicVideo, reinterpret_cast<void**>(&pBV),
       "FAILED(0x%x) hr = m_pGB->QueryInterface(IID_IBasicVideo, (void **)&pBV)\n"},
      {IID_IMediaPosition, reinterpret_cast<void**>(&pMP),
       "FAILED(0x%x) hr = m_pGB->QueryInterface(IID_IMediaPosition, (void **)&pMP)\n"},
  };
  // The queries run in table order and stop at the first failure. That failure goes to the
  // debugger output, and the interfaces after it stay null.
  for (const auto& q : queries) {
    hr = m_pGB->QueryInterface(q.iid, q.target);
    if (FAILED(hr)) {
      DebugOutput(q.failure, hr);
      return hr;
    }
  }

  // This needs m_pME from the queries above. A null g_settingsWindow is passed as it is, and
  // RouteEventsTo can change the window later.
  hr = m_pME->SetNotifyWindow(reinterpret_cast<OAHWND>(g_settingsWindow), kGraphNotifyMessage, 0);
  if (FAILED(hr)) return hr;
  OAEVENT event = 0;
  // When the handle cannot be had, eventHandle keeps its previous value, which is null after a
  // release.
  if (SUCCEEDED(m_pME->GetEventHandle(&event))) eventHandle = reinterpret_cast<HANDLE>(event);
  // The graph does not handle EC_REPAINT by default; the event is passed on like any other.
  m_pME->CancelDefaultHandling(EC_REPAINT);

  // The seeking query's status becomes Create's result.
  return m_pGB->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pMS));
}

void GraphSet::RouteEventsTo(HWND window) {
  if (m_pME) m_pME->SetNotifyWindow(reinterpret_cast<OAHWND>(window), kGraphNotifyMessage, 0);
}

void GraphSet::ReleaseInterfaces() {
  // The notify window is cleared first, while m_pME is still held.
  if (m_pME) m_pME->SetNotifyWindow(0, 0, 0);
  ReleaseAndClear(m_pMC);
  ReleaseAndClear(m_pME);
  ReleaseAndClear(m_pGB);
  ReleaseAndClear(pVW);
  ReleaseAndClear(pBV);
  ReleaseAndClear(m_pCapture);
  // These two hold the graph as well; kept, the graph would outlive every reset.
  ReleaseAndClear(pMP);
  ReleaseAndClear(pMS);
  eventHandle = nullptr;
}

HRESULT GraphSet::RemoveAndReleaseFilters() {
  HRESULT last = S_OK;
  for (IBaseFilter*& filter : roleFilters_) {
    if (!filter) continue;
    // Only the final removal's status is kept. For example, a failed first removal followed by a
    // successful second gives S_OK. Without a graph, each filter is still released.
    if (m_pGB) last = m_pGB->RemoveFilter(filter);
    ReleaseAndClear(filter);
  }
  ReleaseAndClear(pVW);
  ReleaseAndClear(pBV);
  // The ASF writer's profile and writer object belong to the filters just released.
  ReleaseAsfWriterObjects();
  return last;
}

HRESULT GraphSet::Recreate() {
  ReleaseInterfaces();
  return Create();
}

HRESULT GraphSet::Run() {
  if (!m_pMC) return E_POINTER;
  const HRESULT hr = m_pMC->Run();
  // The failed run's HRESULT is still returned after the filters are stopped.
  if (FAILED(hr)) StopEveryFilter();
  return hr;
}

void GraphSet::StopEveryFilter() {
  ComPtr<IEnumFilters> filters;
  if (!m_pGB || FAILED(m_pGB->EnumFilters(filters.out())) || !filters) return;
  ComPtr<IBaseFilter> filter;
  // Next fills one filter at a time, and the loop ends on any result other than S_OK, including
  // the end of the list.
  while (filters->Next(1, filter.out(), nullptr) == S_OK) {
    const HRESULT hr = filter->Stop();
    if (FAILED(hr)) Trace("\r\nFilter not stopped after a failed run: 0x%08x", unsigned(hr));
  }
}

int GraphSet::TakeEvent() {
  // Without an event interface nothing is taken, and the handler still answers 1.
  if (!m_pME) return 1;
  long code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  // A timeout of 0 takes only an event that is already queued, one per message.
  if (SUCCEEDED(m_pME->GetEvent(&code, &param1, &param2, 0))) {
    lastEventTime = timeGetTime();
    NoteGraphError(code, param1);  // a writer that cannot write ends the recording
    // The parameters are freed only after NoteGraphError has used them.
    m_pME->FreeEventParams(code, param1, param2);
  }
  return 1;
}

void GraphSet::StoreRoleFilter(FilterRole role, IBaseFilter* filter) {
  // The new filter is stored before the old one is released.
  IBaseFilter* old = roleFilters_[role];
  roleFilters_[role] = filter;
  if (old) old->Release();
}

void GraphSet::ReleaseRoleFilters() {
  for (IBaseFilter*& filter : roleFilters_) ReleaseAndClear(filter);
}

bool GraphSet::Take(GraphUser user) {
  if (holder_ == user) return true;
  if (holder_ != GraphUser::kNobody) {
    ShowMessage("Cannot access this function at this time");
    return false;
  }
  holder_ = user;
  return true;
}

bool GraphSet::ResetFor(GraphUser user) {
  if (holder_ != GraphUser::kNobody && holder_ != user) return false;
  // Held through the wait below: whatever runs meanwhile finds the set taken.
  const GraphUser before = holder_;
  holder_ = user;
  if (m_pMC) m_pMC->Stop();
  PumpWait(kGraphSettleMs);
  RemoveAndReleaseFilters();
  const HRESULT hr = Recreate();
  if (FAILED(hr)) Trace("\r\nGraph set not created again: 0x%08x", unsigned(hr));
  // If nobody held the set before the reset, it is free again afterwards. If user held it, user
  // still holds it.
  if (before == GraphUser::kNobody) holder_ = GraphUser::kNobody;
  return true;
}

void GraphSet::LetGo(GraphUser user) {
  if (holder_ == user) holder_ = GraphUser::kNobody;
}

void GraphSet::GiveBack(GraphUser user) {
  // Nothing happens while another user holds the set.
  if (ResetFor(user)) LetGo(user);
}
