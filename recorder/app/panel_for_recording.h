// Registers the main panel as what the recording control shows its state on.
#pragma once

void TellRecordingsToThePanel();
