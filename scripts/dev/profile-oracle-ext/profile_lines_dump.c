/* profile_lines_dump: prints the raw lines of every section of an INI file as the Windows
   profile functions return them, as a companion to the shared profile oracle (which prints key
   names and values). Built with mingw-w64 and run under Wine by run.sh beside this file.

   It prints the lines before the first section (read with the empty section name), then for
   every section name returned by GetPrivateProfileSectionNamesA (buffer of 16384 bytes) it
   prints the entries returned by GetPrivateProfileSectionA (buffer of 32767 bytes, large enough
   for every corpus file), then the value returned for a key that no section holds with the
   default "  dflt  " (shows what happens to a default's blanks). Bytes outside printable ASCII,
   and the characters <, > and \, are written as \xHH, as the oracle writes them. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static void put(const char *s) {
  for (const unsigned char *p = (const unsigned char *)s; *p; ++p) {
    if (*p < 0x20 || *p > 0x7e || *p == '<' || *p == '>' || *p == '\\') printf("\\x%02X", *p);
    else putchar(*p);
  }
}

int main(int argc, char **argv) {
  if (argc != 2) { fprintf(stderr, "usage: profile_lines_dump FILE\n"); return 2; }
  static char secs[16384], lines[32767], val[2048];
  GetPrivateProfileSectionNamesA(secs, sizeof secs, argv[1]);
  printf("top\n");  /* the empty section name reads the lines before the first section */
  GetPrivateProfileSectionA("", lines, sizeof lines, argv[1]);
  for (char *l = lines; *l; l += strlen(l) + 1) {
    printf("  line <"); put(l); printf(">\n");
  }
  for (char *s = secs; *s; s += strlen(s) + 1) {
    printf("section <"); put(s); printf(">\n");
    memset(lines, 0, sizeof lines);
    GetPrivateProfileSectionA(s, lines, sizeof lines, argv[1]);
    for (char *l = lines; *l; l += strlen(l) + 1) {
      printf("  line <"); put(l); printf(">\n");
    }
    GetPrivateProfileStringA(s, "no such key \x01", "  dflt  ", val, sizeof val, argv[1]);
    printf("  default <"); put(val); printf(">\n");
  }
  return 0;
}
