// The folder of the running program file, without a trailing backslash (at most 259 characters).
#pragma once

void ComputeProgramFolder();
const char* ProgramFolder();
void SetProgramFolder(const char* folder);  // tests point it at a folder of their own
