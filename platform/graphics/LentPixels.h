// Memory lent to the decoders for the next picture they make on a thread.
//
// The sandbox's helper lends its pixel window, which the program reads the
// picture from: decoded there, the picture needs no copy into it.
#pragma once

#include <QImage>
#include <QtGlobal>

// While it lives, the first picture a decoder makes on this thread through
// NewDecodedPicture (DecodeSupport.h) that fits in `bytes` at `data` is made
// there, and no other. `data` must stay valid, and unused by anyone else, as
// long as that picture and its copies live. Loans on one thread nest.
class TLentPixels
{
public:
    TLentPixels(uchar *data, qint64 bytes);
    ~TLentPixels();
    TLentPixels(const TLentPixels &) = delete;
    TLentPixels &operator=(const TLentPixels &) = delete;

private:
    uchar *FOuterData; // the loan this one stands in front of
    qint64 FOuterBytes;
    bool FOuterTaken;
};
