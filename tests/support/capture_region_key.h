// The capture source's registry key as tests set it up and read it back.
#pragma once
#include <initializer_list>
#include <utility>

#include "ui/win.h"

// Replaces the key with exactly these DWORD values.
bool StoreCaptureValues(std::initializer_list<std::pair<const char*, DWORD>> values);
// A region and 30 frames per second.
bool StoreCaptureRegion(DWORD left, DWORD top, DWORD right, DWORD bottom);
// The stored DWORD, or 0xDEAD when the key or the value is missing.
DWORD StoredCaptureValue(const char* name, DWORD* type = nullptr);
