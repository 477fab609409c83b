// Linked into the Qt programs of the sanitizer build only: Qt's caches and
// singletons live until exit, which LeakSanitizer would report as leaks.
// LSAN_OPTIONS or ASAN_OPTIONS set in the environment still win.
extern "C" const char* __lsan_default_options()
{
    return "detect_leaks=0";
}
