// The panel tick's recording part: once a second while recording, the status line, the Record
// button's blink, the size and time limits and the recording info box.
#pragma once

void RecordingTick();
