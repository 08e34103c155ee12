// How far apart two pictures of the same size are, channel by channel.
#pragma once

class QImage;

struct TImageDifference
{
    // The largest difference of one red, green or blue value (0 to 255).
    int MaxChannel = 0;
    // Peak signal-to-noise ratio over the three channels, in dB; infinite
    // for equal pictures.
    double Psnr = 0;
};

// The difference of two pictures of equal size (alpha left out). Pictures of
// different sizes give a MaxChannel of 255 and a Psnr of 0.
TImageDifference ImageDifference(const QImage &a, const QImage &b);
