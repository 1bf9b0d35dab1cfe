#include "relay/audio_data_map.h"

#include <new>

#include "relay/wave_meter.h"

_tag_audioentry* CAudioDataMap::CreateEntry(uint32_t streamId) {
  Erase(streamId);
  auto* entry = new (std::nothrow) _tag_audioentry();
  if (!entry) return nullptr;
  entry->streamId = streamId;
  (*this)[streamId] = entry;
  return entry;
}

_tag_audioentry* CAudioDataMap::FindEntry(uint32_t streamId, bool create) {
  auto it = find(streamId);
  if (it != end()) return it->second;
  return create ? CreateEntry(streamId) : nullptr;
}

void CAudioDataMap::Erase(uint32_t streamId) {
  auto it = find(streamId);
  if (it == end()) return;
  _tag_audioentry* entry = it->second;
  if (entry->traceId != -1 && meter_) meter_->RemoveTrace(entry->traceId, true);
  entry->waveFile.Close();
  delete entry;
  erase(it);
}

void CAudioDataMap::Clear() {
  for (auto& item : *this) {
    item.second->waveFile.Close();
    delete item.second;
  }
  clear();
}
