// The engine client files that ship beside the tool, in the fixed order of the start-up check's
// table: the client library, the local engine, the communication module, the collation table,
// the engine settings and the optional engine ini. One line per file:
//   IX_CLIENT_FILE(role, "POSIX name", "Windows name")
// This list is the only place these names are written: the build reads it (CMake parses the
// lines below to name and copy the files) and the code includes it with IX_CLIENT_FILE
// defined (client_file_names.h). Keep one entry per line. No include guard.
IX_CLIENT_FILE(client, "libace32.so", "ace32.dll")
IX_CLIENT_FILE(local_engine, "libadsloc32.so", "adsloc32.dll")
IX_CLIENT_FILE(communication, "libaxcws32.so", "axcws32.dll")
IX_CLIENT_FILE(collation, "Ansi.chr", "Ansi.chr")
IX_CLIENT_FILE(settings, "adslocal.cfg", "adslocal.cfg")
IX_CLIENT_FILE(ini, "ads.ini", "ads.ini")
