// semaro-write-corpus DIR: the crafted hostile files (bad-*) and small
// sound files of every layout (good-*), one folder per reader, as the fuzz
// targets' corpus starts.
#include "CraftedImages.h"
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Picks the folder by the text after the last dot, compared in lower case only. Whatever is not
// png, jpg or tif goes to pnm, which is how the ppm and pgm files get there.
std::string FolderOf(const std::string& name)
{
    const std::string ext = name.substr(name.find_last_of('.') + 1);
    if (ext == "png")
        return "png";
    if (ext == "jpg")
        return "jpeg";
    if (ext == "tif")
        return "tiff";
    return "pnm";
}

// create_directories accepts a folder that exists and throws if it cannot make one. A file that
// cannot be opened leaves the stream failed, so the write does nothing and the result is false.
bool Put(const std::filesystem::path& root, const std::string& name, const std::string& bytes)
{
    const std::filesystem::path folder = root / FolderOf(name);
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Fills each channel with its own slanted ramp. The sample at c 1, x 2, y 3 is 41 + 26 + 87 = 154,
// or 154 * 101 = 15554 at 16 bits, where the bare sums would use only the lowest part of the
// range. The modulo keeps samples within 0 to white().
CHostDocument Pattern(int w, int h, int channels, int depth, CHostDocument::Mode mode)
{
    CHostDocument doc(w, h, channels, depth, mode);
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                doc.setSample(c, x, y, uint16_t((c * 41 + x * 13 + y * 29) * (depth == 16 ? 101 : 1) % (doc.white() + 1)));
    return doc;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: semaro-write-corpus DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    bool ok = true;
    // Put stands before ok so that it still runs after an earlier failure. The other way round, &&
    // would skip all remaining files.
    for (const CraftedImages::Case& c : CraftedImages::HostileFiles())
        ok = Put(root, std::string("bad-") + c.name, c.bytes) && ok;

    using Mode = CHostDocument::Mode;
    struct Sound
    {
        const char* name;
        int channels, depth;
        Mode mode;
    };
    const Sound sounds[] = {
        {"good-grey8.png", 1, 8, Mode::Grey},       {"good-grey-alpha8.png", 2, 8, Mode::Grey},
        {"good-rgb8.png", 3, 8, Mode::Rgb},         {"good-rgba16.png", 4, 16, Mode::Rgb},
        {"good-grey16.tif", 1, 16, Mode::Grey},     {"good-rgba8.tif", 4, 8, Mode::Rgb},
        {"good-cmyk8.tif", 4, 8, Mode::Cmyk},       {"good-five-channels.tif", 5, 8, Mode::Multichannel},
        {"good-rgb16.ppm", 3, 16, Mode::Rgb},       {"good-grey8.pgm", 1, 8, Mode::Grey},
        {"good-grey.jpg", 1, 8, Mode::Grey},        {"good-rgb.jpg", 3, 8, Mode::Rgb},
    };
    for (const Sound& s : sounds) {
        CHostDocument doc = Pattern(19, 13, s.channels, s.depth, s.mode);
        if (s.mode == Mode::Rgb)
            doc.setExif({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0});
        const std::string name = s.name;
        CImageFiles::Bytes bytes;
        std::string error;
        // The extension in the table sets the format here and the folder in Put. A layout that
        // cannot be encoded is reported, and the rest are still written.
        if (!CImageFiles::Encode(doc, CImageFiles::FormatOfPath(name), CImageFiles::WriteOptions(), bytes, error)) {
            std::fprintf(stderr, "%s: %s\n", s.name, error.c_str());
            ok = false;
            continue;
        }
        ok = Put(root, name, std::string(bytes.begin(), bytes.end())) && ok;
    }
    ok = Put(root, "good-flat.jpg", CraftedImages::FlatJpeg(40, 24, CraftedImages::FlatJpegDataBytes(40, 24))) && ok;
    return ok ? 0 : 1;
}
