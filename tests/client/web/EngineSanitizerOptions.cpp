// The browser engine runs inside this suite's process but is not built with the sanitizers. Its
// deletes do not pass the size the sanitizer expects, and it keeps some memory until the process
// ends; neither is ours to check. Options given in ASAN_OPTIONS still come on top of these.

// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime looks the hook up by this name
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime looks the hook up by this name
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n";
}
