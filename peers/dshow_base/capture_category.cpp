/*
 * Answers a capture pin's property-set calls: only the pin category in the pin property set is
 * known, readable as PIN_CATEGORY_CAPTURE, and every attempt to set is refused with the matching
 * "not found" code.
 */
#include "peers/dshow_base/capture_category.h"

namespace dsb {
namespace {

// HRESULT_FROM_WIN32(ERROR_NOT_FOUND) and (ERROR_SET_NOT_FOUND), as kernel-streaming answers.
constexpr HRESULT kPropSetUnsupported = static_cast<HRESULT>(0x80070492L);
constexpr HRESULT kPropIdUnsupported = static_cast<HRESULT>(0x80070490L);

}  // namespace

HRESULT CapturePinPropertySet(REFGUID set) {
  return set == AMPROPSETID_Pin ? kPropIdUnsupported : kPropSetUnsupported;
}

HRESULT CapturePinPropertyGet(REFGUID set, DWORD id, LPVOID data, DWORD size, DWORD* returned) {
  if (set != AMPROPSETID_Pin) return kPropSetUnsupported;
  if (id != AMPROPERTY_PIN_CATEGORY) return kPropIdUnsupported;
  if (returned) *returned = sizeof(GUID);
  // With no buffer the call is a size query: it succeeds when returned can carry the GUID's size.
  if (!data) return returned ? S_OK : E_POINTER;
  if (size < sizeof(GUID)) return E_UNEXPECTED;
  *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
  return S_OK;
}

HRESULT CapturePinPropertySupported(REFGUID set, DWORD id, DWORD* support) {
  if (set != AMPROPSETID_Pin) return kPropSetUnsupported;
  if (id != AMPROPERTY_PIN_CATEGORY) return kPropIdUnsupported;
  if (support) *support = KSPROPERTY_SUPPORT_GET;
  return S_OK;
}

}  // namespace dsb
