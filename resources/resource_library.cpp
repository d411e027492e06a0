// The exported pair of one screen resource library. Built once per window
// size with HD_WINDOW_WIDTH set to 800, 1024 or 1280, which gives the
// functions their names (_CreateDll_800 ...).

#include "resources/painted_resource_set.h"

#define HD_JOIN(prefix, width) prefix##width
#define HD_EXPORT_NAME(prefix, width) HD_JOIN(prefix, width)

extern "C" {

__attribute__((visibility("default"))) hd::ScreenResourceSet* HD_EXPORT_NAME(_CreateDll_,
                                                                             HD_WINDOW_WIDTH)() {
    return new hd::PaintedResourceSet(HD_WINDOW_WIDTH);
}

__attribute__((visibility("default"))) void HD_EXPORT_NAME(_DeleteDll_, HD_WINDOW_WIDTH)(
    hd::ScreenResourceSet* set) {
    delete set;
}
}
