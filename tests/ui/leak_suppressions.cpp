// Leaks of the libraries under the toolkit, kept out of LeakSanitizer's report: Qt's
// fallback-font lookup (for Chinese, Japanese and Korean text) keeps fontconfig patterns it
// never frees. Read by the sanitizer runtime when there is one; unused otherwise.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
