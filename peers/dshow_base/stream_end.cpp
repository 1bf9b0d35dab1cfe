/*
 * Walks the graph's filters in enumeration order and returns the first one other than self that
 * answers IID_IStreamEnd, holding the reference QueryInterface added.
 */
#include "peers/dshow_base/stream_end.h"

#include "peers/dshow_base/com_ptr.h"

namespace dsb {

IStreamEnd* FindStreamEnd(IFilterGraph* graph, IBaseFilter* self) {
  if (!graph) return nullptr;
  ComPtr<IEnumFilters> filters;
  if (FAILED(graph->EnumFilters(filters.Put()))) return nullptr;
  for (;;) {
    ComPtr<IBaseFilter> filter;
    // Any result but S_OK, including S_FALSE at the end of the list, ends the search with null.
    if (filters->Next(1, filter.Put(), nullptr) != S_OK) return nullptr;
    if (filter.Get() == self) continue;
    void* end = nullptr;
    if (SUCCEEDED(filter->QueryInterface(IID_IStreamEnd, &end)) && end) return static_cast<IStreamEnd*>(end);
  }
}

}  // namespace dsb
