// Builds the empty database template from the schema: makepimdat schema.sql pim.dat
#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <string>

// The schema runs into a temporary database beside the target, renamed to the target name only
// once the whole script has succeeded, so a schema error leaves an earlier output file as it was.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: makepimdat schema.sql pim.dat\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string out = std::string(argv[2]) + ".tmp";
    // sqlite3_open would reopen a file left by a failed run, and its tables could clash with the
    // schema's; having none to remove is fine.
    std::remove(out.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(out.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s\n", out.c_str());
        return 1;
    }
    char* err = nullptr;
    if (sqlite3_exec(db, ss.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "schema error: %s\n", err ? err : "?");
        sqlite3_free(err);
        sqlite3_close(db);
        return 1;
    }
    // Closed before the rename, so SQLite no longer holds the file when its name changes.
    sqlite3_close(db);
    if (std::rename(out.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
