// Stands in for the desktop's document viewer in the tests: notes the file
// it was asked to show, one line each, in the file named by
// RAVOFAX_TEST_VIEWER_LOG, and fails for a file that does not exist.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* log = std::getenv("RAVOFAX_TEST_VIEWER_LOG");
    if (argc != 2 || !log) return 2;
    FILE* doc = std::fopen(argv[1], "rb");
    if (!doc) return 3;
    std::fclose(doc);
    FILE* f = std::fopen(log, "ab");
    if (!f) return 4;
    std::fprintf(f, "%s\n", argv[1]);
    return std::fclose(f) == 0 ? 0 : 5;
}
