#include "recorder/settings/combo_list.h"

#include "recorder/settings/settings_form.h"

void FillList(HWND list, const std::vector<std::string>& items) {
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void FillList(HWND list, const std::vector<int32_t>& values) { FillList(list, NumberItems(values)); }

namespace {
std::string ItemText(HWND list, LRESULT index) {
  const LRESULT n = SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (n == CB_ERR || n < 0) return {};
  std::string text(size_t(n) + 1, '\0');
  const LRESULT got = SendMessageA(list, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(got == CB_ERR || got < 0 ? 0 : size_t(got));
  return text;
}
}  // namespace

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) items.push_back(ItemText(list, i));
  return items;
}

void SelectInList(HWND list, const std::string& text) {
  SendMessageA(list, CB_SETCURSEL, WPARAM(SelectByPrefix(ListItems(list), text)), 0);
}

void SelectNumberInList(HWND list, int32_t value) { SelectInList(list, std::to_string(value)); }

std::string SelectedText(HWND list) {
  const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? std::string() : ItemText(list, index);
}
