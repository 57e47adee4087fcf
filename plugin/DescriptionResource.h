#pragma once

#include <cstdint>
#include <vector>

// The description resource the host reads before it lists the filter: a
// property list naming the module kind, the menu, the entry point, the
// image modes and how the host treats selections and transparency.
// Little-endian, four-character codes stored byte-reversed, as on Windows.
std::vector<uint8_t> BuildDescriptionResource();

// Its identity where resources are typed and numbered.
constexpr const char* kDescriptionResourceType = "PIPL";
constexpr int kDescriptionResourceId = 16000;
constexpr int kDescriptionResourceLanguage = 1033;
