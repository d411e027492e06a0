// A broken screen resource library: it has its delete function but not its
// create function.

extern "C" __attribute__((visibility("default"))) void _DeleteDll_800(void*) {}
