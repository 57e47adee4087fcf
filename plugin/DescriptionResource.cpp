/*
 * Builds the description resource as a list of bytes: a header followed by keyed properties. Small
 * helpers turn a code, number or text into a property's data, and Writer wraps that data and
 * appends it, so the bytes come out in the order of the calls. Numbers go out lowest byte first,
 * whatever the machine's own order.
 */
#include "plugin/DescriptionResource.h"

#include <cstring>
#include <string>

namespace {

const char kVendor[] = "8BIM";
const char kCategory[] = "Norvane";
const char kMenuName[] = "Semaro 2.0";
// Must match the function name that plugin/PluginMain.cpp exports, as the host finds the function
// by this text.
const char kEntryPoint[] = "PluginMain";
const char kEnableExpression[] =
    "in (PSHOP_ImageMode, GrayScaleMode, RGBMode, CMYKMode, HSLMode, HSBMode, MultichannelMode, DuotoneMode, "
    "LabMode, Gray16Mode, RGB48Mode, CMYK64Mode, Lab48Mode)";
// The major number sits in the upper 16 bits, the minor in the lower.
constexpr uint32_t kInterfaceVersion = 4u << 16 | 0u;
constexpr int kFilterCases = 7;
// Input and output passed unchanged; the host must not copy the source into
// the destination, since the plug-in writes every destination pixel.
const uint8_t kFilterCase[4] = {1, 1, 1, 0};

class Writer
{
public:
    void u16(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // A four-character code is a big-endian 32-bit number stored little-endian.
    void code(const char* fourCC)
    {
        // The first character becomes the highest byte and so is stored last: "8BIM" ends up as
        // "MIB8".
        u32(static_cast<uint32_t>(static_cast<uint8_t>(fourCC[0])) << 24 |
            static_cast<uint32_t>(static_cast<uint8_t>(fourCC[1])) << 16 |
            static_cast<uint32_t>(static_cast<uint8_t>(fourCC[2])) << 8 | static_cast<uint8_t>(fourCC[3]));
    }
    void property(const char* key, const std::vector<uint8_t>& data)
    {
        // The length written counts the padding too: "Semaro 2.0" makes 11 bytes with its length
        // byte, and is stored and counted as 12.
        std::vector<uint8_t> padded = data;
        while (padded.size() % 4)
            padded.push_back(0);
        code(kVendor);
        code(key);
        u32(0);
        u32(static_cast<uint32_t>(padded.size()));
        bytes.insert(bytes.end(), padded.begin(), padded.end());
    }
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> codeData(const char* fourCC)
{
    Writer w;
    w.code(fourCC);
    return w.bytes;
}

std::vector<uint8_t> u32Data(uint32_t v)
{
    Writer w;
    w.u32(v);
    return w.bytes;
}

// A single byte holds the length, so the text may have at most 255 characters.
std::vector<uint8_t> pascalString(const char* text)
{
    std::vector<uint8_t> data;
    data.push_back(static_cast<uint8_t>(std::strlen(text)));
    data.insert(data.end(), text, text + std::strlen(text));
    return data;
}

std::vector<uint8_t> cString(const char* text)
{
    std::vector<uint8_t> data(text, text + std::strlen(text));
    data.push_back(0);
    return data;
}

} // namespace

std::vector<uint8_t> BuildDescriptionResource()
{
    Writer w;
    w.u16(1); // resource version
    w.u32(0); // list version
    // Must equal the number of property calls below; it is written before them and is not
    // computed.
    w.u32(8); // property count
    w.property("kind", codeData("8BFM"));
    w.property("catg", pascalString(kCategory));
    w.property("name", pascalString(kMenuName));
    w.property("vers", u32Data(kInterfaceVersion));
    w.property("wx86", cString(kEntryPoint));
    w.property("mode", u32Data(0));
    w.property("enbl", cString(kEnableExpression));
    std::vector<uint8_t> cases;
    // Seven cases of 4 bytes make 28, already a multiple of four, so no padding follows.
    for (int i = 0; i < kFilterCases; ++i)
        cases.insert(cases.end(), kFilterCase, kFilterCase + 4);
    w.property("fici", cases);
    return w.bytes;
}
