#pragma once

#include <cstddef>
#include <cstdint>

// Feeds bytes to one image reader (chosen when the target is built) and
// checks what it makes of them: a refusal must say why and name the input;
// an image it accepts must survive being written in its format and read
// back. Any other outcome aborts. Returns whether the image was read.
bool SemaroFuzzRead(const uint8_t* data, size_t size);
