// Replays a corpus through a fuzz target, for the test suite: every file
// must be handled without a fault; a file named good-* must be read and a
// file named bad-* refused.
#include "ReaderFuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files given\n");
        return 2;
    }
    int wrong = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool read = SemaroFuzzRead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const std::string name = file.filename().string();
        const bool expected = name.rfind("good-", 0) == 0 ? true : name.rfind("bad-", 0) == 0 ? false : read;
        if (read != expected) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), read ? "read, but should be refused" : "refused");
            ++wrong;
        }
    }
    std::printf("%zu files replayed, %d not as expected\n", files.size(), wrong);
    return wrong == 0 ? 0 : 1;
}
