// A test library that loads fine but registers nothing.

extern "C" __attribute__((visibility("default"))) int svlTestEmptyPluginAnswer() {
    return 42;
}
