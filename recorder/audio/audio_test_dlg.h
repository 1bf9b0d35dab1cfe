// The audio test window's class.
#pragma once
#include <string>

#include "ui/dialog.h"

class AudioTestDlg : public Dialog {
 public:
  AudioTestDlg();

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void Test();
  void DeviceTest();
  void RelayTest();
  void PlayTestSounds();
  void RecordingOk();
  void NotAvailable();
  bool RelaySourceChosen() const;
  void Append(const char* text);
  void ClearResults();
  void Closed(INT_PTR code);
  void SetBusy(bool busy);

  bool testRunning_ = false;  // from the first press of Test on
  bool recordingOk_ = false;
  bool busy_ = false;  // a test is under way: Test, OK and Cancel wait for it
  bool startedRelay_ = false;  // this window started the relay program
};
