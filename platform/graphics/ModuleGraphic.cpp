/*
 * Makes a decoder from the table for this extension, lets it load the file, then keeps its image
 * with the width and height it reports, since a reduced image holds fewer pixels.
 */
#include "platform/graphics/ModuleGraphic.h"

#include "platform/graphics/DecoderModule.h"
#include "platform/graphics/DecoderTable.h"

void TModuleGraphic::LoadFromFile(const TPictureFile &file, QSize shownWithin)
{
    QString error;
    const TDecoderTable *table = OwnDecoders(&error);
    const std::unique_ptr<TGraphic> decoder = table ? table->Make(FExtension) : nullptr;
    if (!decoder)
        throw EInvalidGraphic(table ? QStringLiteral("Pas de décodeur .%1").arg(QLatin1String(FExtension)) : error);
    decoder->LoadFromFile(file, shownWithin);
    SetImage(decoder->Image(), decoder->Width(), decoder->Height());
}
