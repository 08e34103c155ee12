// GIF frames whose LZW codes start wider than giflib takes: a minimum code
// size of 9 to 11 bits (giflib refuses anything above 8, as if the file
// ended there). Some encoders write them for 8-bit pictures; the codes are
// sound LZW, read here by Qt's GIF reader.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace GifWideCodes {

// True for a minimum code size that giflib refuses and Qt's reader takes.
bool Wide(int codeSize);

// The colour indices of a width x height frame (rows top to bottom, the
// interlaced order undone) from its LZW data: the code size byte and the
// data sub-blocks up to their terminator. False, and nothing written, when
// the codes do not give every pixel of the frame.
bool ReadIndices(const QByteArray &codes, int width, int height, bool interlaced, std::vector<uint8_t> *indices);

// Loads Qt's GIF reader (a plugin, opened on its first use) ahead of a
// lockdown that forbids opening files. False when it cannot read.
bool Prepare();

} // namespace GifWideCodes
