// The built-in player: plays the recorder's current file in the shared graph, in a resizable
// window with a black control bar (play/pause button, position slider, time text).
#pragma once
#include <cstdint>
#include <string>

#include "ui/dialog.h"

class Play1Dlg : public Dialog {
 public:
  Play1Dlg();

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;
  void OnOK() override {}  // Enter does nothing
  void OnCancel() override;
  void OnDestroyed() override;

 private:
  void ClientSize(int& w, int& h) const;
  void PlaceBar();
  void PlaceVideo();
  void DrawSlider(int wantedX);
  void DrawTimeText();
  void DrawBar();  // slider at the drawn knob and the time text, over the bar's picture
  void ShowButtonImage();
  void OneSecondTick();
  void SeekToKnob();
  void Press(int x, int y);
  void Drag(int x);
  void Release();

  HWND bar_ = nullptr;
  HWND button_ = nullptr;
  bool movedDuringDrag_ = false;
};

// Renders the current file into the shared graph, takes its length and video size and starts
// the one-second timer. False (after a message) when there is nothing to play, a recording owns
// the graph, or the file cannot be rendered.
bool RenderCurrentFile();
// Renders the current file and opens the player window on it.
void OpenPlayer();
// The player window, or null.
HWND PlayerWindow();
// Gives the player window the focus; false when there is none.
bool FocusPlayer();
// Closes the player: the timer stops, the window goes and the graph is handed back (reset).
void ClosePlayer();

// The player's state, for tests: what the bar shows and where the knob is.
struct PlayerView {
  std::string timeText;
  int knobX;
  int drawnKnobX;
  bool ready, paused, dragging;
  int64_t durationUnits;
};
PlayerView CurrentPlayerView();
