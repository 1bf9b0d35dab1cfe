// Windows that show the marker rectangle: the frame window, the four frame edges, and the
// instruction strip above the panel.
#pragma once
#include "recorder/region/marker_geometry.h"
#include "ui/dialog.h"

// A topmost window exactly over the marker rectangle that shows what was on the screen there,
// outlined in green once it has settled. A click on it or the loss of the focus closes it, and
// closing it commits the marker rectangle.
class MarkWindow : public Dialog {
 public:
  MarkWindow();
  ~MarkWindow() override;
  // Closes the window and commits; safe to call more than once.
  void Close();

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;
  void OnOK() override { Close(); }
  void OnCancel() override { Close(); }
  void OnDestroyed() override;

 private:
  void DrawOutline(HDC dc);
  HBITMAP snapshot_ = nullptr;  // the screen under the window before it appeared
  POINT snapshotAt_ = {0, 0};    // the screen point the snapshot starts at
  int width_ = 0, height_ = 0;
  bool outlined_ = false;
  bool closing_ = false;
};

// One green edge of the frame (Side1, Side2, Top1 or Top2). Closes only through CloseFrameEdges.
class FrameEdge : public Dialog {
 public:
  explicit FrameEdge(const EdgeBox& box);

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnDestroyed() override { delete this; }

 private:
  EdgeBox box_;
};

// The instruction strip, directly above the panel.
class MarkInfoDlg : public Dialog {
 public:
  explicit MarkInfoDlg(const char* text);

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;
  void OnOK() override {}
  void OnCancel() override;
  void OnDestroyed() override;

 private:
  const char* text_;
};

extern MarkWindow* g_markWindow;
extern FrameEdge* g_frameEdges[4];  // Side1 (left), Side2 (right), Top1 (top), Top2 (bottom)
extern MarkInfoDlg* g_markInfoDlg;
