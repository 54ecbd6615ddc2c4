// Sanitizer builds: every test installation loads its own copy of the engine modules, and
// LeakSanitizer's walk of dynamic thread-local storage crashes at exit once many copies have
// been loaded; leaving thread-local storage out of the roots only makes the check stricter.
// What the dynamic loader keeps for thread-local storage, and the message of a failed load
// (dlerror's per-thread buffer), is reachable from there alone. One definition per program.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_resize_dtv\nleak:_dl_add_to_slotinfo\nleak:_dlerror_run\n";
}
