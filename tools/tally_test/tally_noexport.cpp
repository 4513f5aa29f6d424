// A reporting library without "doAdd", as a broken installation would have.
#ifdef _WIN32
extern "C" __declspec(dllexport) int doSomethingElse(const char*) { return 0; }
#else
extern "C" __attribute__((visibility("default"))) int doSomethingElse(const char*) { return 0; }
#endif
