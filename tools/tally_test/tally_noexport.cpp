// A reporting library without "doAdd", as a broken installation would have.
extern "C" __attribute__((visibility("default"))) int doSomethingElse(const char*) { return 0; }
