// The settings window's drop-down lists: filled from the settings rules, chosen by prefix.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/win.h"

void FillList(HWND list, const std::vector<std::string>& items);
void FillList(HWND list, const std::vector<int32_t>& values);
std::vector<std::string> ListItems(HWND list);
// Selects the item that SelectByPrefix chooses for the text; no selection when none begins
// with it.
void SelectInList(HWND list, const std::string& text);
void SelectNumberInList(HWND list, int32_t value);
// The selected item's text; empty when nothing is selected.
std::string SelectedText(HWND list);
